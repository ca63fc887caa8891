# The two commands of the README:
#   make run   install what is missing, build, create book.db if missing, start Shelvar
#   make test  install what is missing, build, run every test
BUILD ?= build
JOBS ?= $(shell nproc)
RUN_DIR ?= $(CURDIR)/run

.PHONY: all deps configure build run test test-sqlite test-postgres bench fuzz clean

all: build

deps:
	bash scripts/install-deps.sh

configure: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo

build: configure
	cmake --build $(BUILD) -j $(JOBS)

# Shelvar runs in $(RUN_DIR): book.db lives there; de.ini lives beside the program.
run: build
	mkdir -p $(RUN_DIR)
	cd $(RUN_DIR) && { [ -f book.db ] || $(CURDIR)/$(BUILD)/bin/shelvar --create-database book.db; }
	cd $(RUN_DIR) && bash $(CURDIR)/scripts/start-shelvar.sh $(CURDIR)/$(BUILD)/bin/shelvar

test: build
	bash scripts/run-tests.sh $(BUILD)

bench: build
	bash scripts/run-bench.sh $(BUILD)

# Fuzzes the workbook readers with clang's libFuzzer and sanitizers, apart
# from the normal build (which needs no clang): FUZZ_SECONDS per reader.
FUZZ_SECONDS ?= 60
# libfreexl under-reads within seconds of any run: the .xls target goes on past
# each finding (kept in build-fuzz/crashes) instead of stopping at the first.
FUZZ_XLS_FLAGS ?= -fork=1 -ignore_crashes=1 -ignore_ooms=1 -ignore_timeouts=1 -detect_leaks=0 -malloc_limit_mb=400
fuzz:
	cmake -S tests/fuzz -B $(BUILD)-fuzz -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(BUILD)-fuzz -j $(JOBS)
	mkdir -p $(BUILD)-fuzz/corpus-xlsx $(BUILD)-fuzz/corpus-xls $(BUILD)-fuzz/crashes
	$(BUILD)-fuzz/fuzz_xlsx -max_total_time=$(FUZZ_SECONDS) -rss_limit_mb=2048 -artifact_prefix=$(BUILD)-fuzz/crashes/xlsx- $(BUILD)-fuzz/corpus-xlsx tests/fuzz/corpus/xlsx
	$(BUILD)-fuzz/fuzz_xls $(FUZZ_XLS_FLAGS) -max_total_time=$(FUZZ_SECONDS) -rss_limit_mb=2048 -artifact_prefix=$(BUILD)-fuzz/crashes/xls- $(BUILD)-fuzz/corpus-xls tests/fuzz/corpus/xls

clean:
	rm -rf $(BUILD)
