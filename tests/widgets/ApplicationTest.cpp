#include "db/Db.h"
#include "support/ScriptedPrompt.h"

#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace shelvar;

// A database error that a handler does not catch is shown, and the program goes on.
TEST(Application, UncaughtDatabaseErrorIsShownNotFatal)
{
    test::ScriptedPrompt prompt;
    QPushButton button(QStringLiteral("x"));
    int after = 0;
    QObject::connect(&button, &QPushButton::clicked, [] { throw DbError(QStringLiteral("database is locked")); });
    QObject::connect(&button, &QPushButton::pressed, [&] { ++after; });
    button.show();
    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_EQ(prompt.messages, QStringList{QStringLiteral("database is locked")});
    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_EQ(after, 2);
    EXPECT_EQ(prompt.messages.size(), 2);
}
