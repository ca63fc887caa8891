// The four commands of 数据导入 open their import windows, two of them only
// for an administrator.
#include "config/LoginState.h"
#include "importui/InExcelUt.h"
#include "support/ScriptedPrompt.h"
#include "support/TestDb.h"
#include "ui/main/MainUt.h"
#include "widgets/WindowRegistry.h"

#include <QAction>
#include <gtest/gtest.h>

using namespace shelvar;

TEST(ImportMenu, ExcelCommandsOpenTheirWindowsBehindTheirGates)
{
    test::TestDb t;
    FixedClock clock{test::testNow()};
    // Each pass builds its own registry and main window over the same database, once without and
    // once with qxadmin.
    for (bool admin : {false, true}) {
        LoginState s;
        s.qxadmin = admin;
        // qxsysset is set in both passes, leaving qxadmin as the only difference between them.
        s.qxsysset = true;
        WindowRegistry registry;
        TMainFm w(t.db(), s, registry, clock);
        // Made after the window, so it logs only what the four triggers show.
        test::ScriptedPrompt prompt;
        for (const char* name : {"Excel1", "Excel2", "Excel3", "Excel4"}) {
            ASSERT_NE(w.command(QString::fromLatin1(name)), nullptr) << name;
            // The commands stay enabled even without the right; refusal comes as a message when
            // they are triggered.
            EXPECT_TRUE(w.command(QString::fromLatin1(name))->isEnabled()) << name;
            w.command(QString::fromLatin1(name))->trigger();
        }
        EXPECT_NE(registry.find<TInExcelDataFm>(), nullptr);
        EXPECT_NE(registry.find<TInExcelRdFm>(), nullptr);
        EXPECT_EQ(registry.find<TInExcelJyFm>() != nullptr, admin);
        EXPECT_EQ(registry.find<TInExcelQkFm>() != nullptr, admin);
        // Without the right, Excel3 and Excel4 each refuse once, giving two messages; with it
        // there are none.
        EXPECT_EQ(prompt.messages.count(QStringLiteral("没有管理员权限!")), admin ? 0 : 2);
    }
}
