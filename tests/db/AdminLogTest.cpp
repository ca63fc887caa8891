/*
 * Checks the admin log helpers on a test database: the *Details functions build the 说明 text, and
 * adminlog::write stores one row in 管理员日志 with the event, the time, the admin name and that text.
 * Names with single and double quotes go in as they are, so each value read back must equal what
 * was passed in.
 */
#include "db/AdminLog.h"
#include "support/TestDb.h"

#include <gtest/gtest.h>

using namespace shelvar;

TEST(AdminLog, WritesTheRecordWithQuotesIntact)
{
    test::TestDb t;
    const QString details = adminlog::deleteLoanDetails(QStringLiteral("R1"), QStringLiteral("O'Neil"), QStringLiteral("\"书\""));
    EXPECT_EQ(details, QStringLiteral("读者编号：[R1],姓名:[O'Neil],名称:[\"书\"]"));
    adminlog::write(t.db(), adminlog::kDeleteLoan, test::testNow(), QStringLiteral("张'三"), details);
    const auto row = t.db().first(QStringLiteral("select 事件, 日期, 管理员, 说明 from 管理员日志"));
    ASSERT_TRUE(row);
    EXPECT_EQ(row->value(0).toString(), QStringLiteral("删借出记录"));
    EXPECT_EQ(Db::toDateTime(row->value(1)), test::testNow());
    EXPECT_EQ(row->value(2).toString(), QStringLiteral("张'三"));
    EXPECT_EQ(row->value(3).toString(), details);
    EXPECT_EQ(adminlog::modifyStockDetails(QStringLiteral("123")), QStringLiteral("条形码:123"));
    EXPECT_EQ(adminlog::changeStateDetails(QStringLiteral("R1"), QStringLiteral("李四"), QStringLiteral("停用"), QStringLiteral("丢卡")),
              QStringLiteral("读者编号:R1,姓名:李四,状态改为:[停用],丢卡"));
}
