# The two commands of the README:
#   make run   install what is missing, build, create book.db if missing, start Shelvar
#   make test  install what is missing, build, run every test
BUILD ?= build
JOBS ?= $(shell nproc)
RUN_DIR ?= $(CURDIR)/run

.PHONY: all deps configure build run test test-sqlite test-postgres bench clean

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

clean:
	rm -rf $(BUILD)
