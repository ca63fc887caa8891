#include "db/LateLibrary.h"
#include "db/LibPq.h"

#include <gtest/gtest.h>

using namespace shelvar;

// A library loaded at first use says what is missing instead of leaving a
// call that would crash when made.
TEST(LateLibrary, AMissingLibraryOrCallIsAnErrorNamingIt)
{
    try {
        LateLibrary("shelvar-no-such-library", 1);
        FAIL() << "a missing library was loaded";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("shelvar-no-such-library"), std::string::npos) << e.what();
    }
    LateLibrary pq("pq", 5);
    try {
        pq.function<void (*)()>("shelvar_no_such_call");
        FAIL() << "a missing call was bound";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("shelvar_no_such_call"), std::string::npos) << e.what();
    }
}

TEST(LateLibrary, LibpqIsBoundAndAnswers)
{
    // Without a connection libpq reports a bad one: the bound call is libpq's own.
    EXPECT_EQ(libpq().PQstatus(nullptr), CONNECTION_BAD);
}
