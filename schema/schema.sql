-- The Shelvar database: one definition for both engines. The dialect of each
-- engine replaces the type words in braces:
--   {ID} autonumber key, {TEXT} short text, {MEMO} long text, {INT} integer,
--   {MONEY} fixed point with four places, {FLOAT} double, {DATETIME} date and
--   time, {BOOL} yes/no, {IMAGE} picture bytes.
-- Names stay unquoted so that both engines match them without regard to case.

create table 图书 (
  编号 {TEXT} not null primary key,
  条形码 {TEXT},
  名称 {TEXT},
  出版社 {TEXT},
  分类号 {TEXT},
  分类 {TEXT},
  二级分类 {TEXT},
  存放位置 {TEXT},
  索书号 {TEXT},
  zch {INT},
  作者 {TEXT},
  译者 {TEXT},
  数量 {INT},
  价格 {MONEY},
  出版时间 {TEXT},
  页数 {TEXT},
  isbn {TEXT},
  版次 {TEXT},
  借出次数 {INT},
  状态 {TEXT},
  简介 {MEMO},
  py {TEXT},
  币种 {TEXT},
  物品级别 {TEXT},
  登记人 {TEXT},
  入库时间 {DATETIME},
  密级 {TEXT},
  附件 {TEXT},
  来源 {TEXT},
  捐赠人 {TEXT},
  图片地址 {MEMO},
  绝对地址 {MEMO},
  a1 {TEXT},
  a2 {TEXT},
  a3 {TEXT},
  预定状况 {TEXT},
  预定到期时间 {DATETIME},
  TmpA {TEXT},
  一级分类 {TEXT},
  租金级别 {TEXT}
);
-- The lists sort on these columns with 编号 deciding ties: each index holds
-- the 编号 after its column, so a sorted page is read in order, never sorted.
create index 图书_条形码_编号 on 图书(条形码, 编号);
create index 图书_分类号_编号 on 图书(分类号, 编号);
-- the highest 种次号 of a class, read for every call number, is one probe
create index 图书_分类号_zch on 图书(分类号, zch);
create index 图书_入库时间_编号 on 图书(入库时间, 编号);
create index 图书_isbn_编号 on 图书(isbn, 编号);
-- every item lookup first clears the reservations that have run out
create index 图书_预定到期时间_编号 on 图书(预定到期时间, 编号);

create table 期刊 (
  编号 {TEXT} not null primary key,
  名称 {TEXT},
  条形码 {TEXT},
  物品级别 {TEXT},
  分类 {TEXT},
  二级分类 {TEXT},
  出版社 {TEXT},
  存放位置 {TEXT},
  数量 {INT},
  ISSN {TEXT},
  py {TEXT},
  国内统一刊号 {TEXT},
  邮发代号 {TEXT},
  出版时间 {TEXT},
  第几期 {TEXT},
  总第几期 {TEXT},
  入库时间 {DATETIME},
  价格 {MONEY},
  币种 {TEXT},
  借出次数 {INT},
  状态 {TEXT},
  来源 {TEXT},
  捐赠人 {TEXT},
  简介 {MEMO},
  登记人 {TEXT},
  图片地址 {MEMO},
  绝对地址 {MEMO},
  预定状况 {TEXT},
  预定到期时间 {DATETIME}
);
create index 期刊_条形码_编号 on 期刊(条形码, 编号);
create index 期刊_入库时间_编号 on 期刊(入库时间, 编号);
create index 期刊_预定到期时间_编号 on 期刊(预定到期时间, 编号);

create table 读者库 (
  读者编号 {TEXT} not null primary key,
  读者姓名 {TEXT},
  性别 {TEXT},
  类别 {TEXT},
  单位部门 {TEXT},
  住址 {TEXT},
  联系电话 {TEXT},
  班级 {TEXT},
  院系 {TEXT},
  有效证件 {TEXT},
  证件号码 {TEXT},
  累计借阅次数 {INT},
  未还数量 {INT},
  有效期 {DATETIME},
  状态 {TEXT},
  备注 {MEMO},
  密码 {TEXT},
  卡内金额 {MONEY} default 0,
  登记人 {TEXT},
  CardId {TEXT},
  登记日期 {DATETIME},
  py {TEXT},
  pic {IMAGE},
  TmpA {TEXT}
);
create index 读者库_CardId on 读者库(CardId);
create index 读者库_读者姓名 on 读者库(读者姓名);
create index 读者库_登记日期 on 读者库(登记日期);

create table 借出记录 (
  id {ID},
  读者编号 {TEXT},
  cardId {TEXT},
  读者姓名 {TEXT},
  条形码 {TEXT},
  编号 {TEXT},
  名称 {TEXT},
  类别 {TEXT},
  物品级别 {TEXT},
  价格 {MONEY},
  附件 {TEXT},
  借阅日期 {DATETIME},
  归还日期 {DATETIME},
  应还日期 {DATETIME},
  已还 {TEXT},
  租金 {MONEY},
  押金 {MONEY},
  罚金 {MONEY},
  实际租期 {INT},
  实际租金 {MONEY},
  借阅经手人 {TEXT},
  归还经手人 {TEXT},
  物品状况 {TEXT},
  赔偿金额 {MONEY},
  归还备注 {MEMO}
);
create index 借出记录_读者 on 借出记录(读者编号, 已还);
create index 借出记录_编号 on 借出记录(编号, 已还);
create index 借出记录_条形码 on 借出记录(条形码, 已还);
create index 借出记录_应还日期 on 借出记录(应还日期);
create index 借出记录_借阅日期 on 借出记录(借阅日期);

create table 收入 (
  id {ID},
  读者编号 {TEXT},
  读者姓名 {TEXT},
  项目 {TEXT},
  时间 {DATETIME},
  金额 {MONEY},
  管理员 {TEXT},
  备注 {TEXT}
);
create index 收入_时间 on 收入(时间);
create index 收入_读者编号 on 收入(读者编号);

create table 管理员 (
  AdminName {TEXT} not null primary key,
  pwd {TEXT},
  qxadmin {BOOL},
  qxdel {BOOL},
  qxbk {BOOL},
  qxrd {BOOL},
  qxqk {BOOL},
  qxwp {BOOL},
  qxbkxg {BOOL},
  qxrdxg {BOOL},
  qxqkxg {BOOL},
  qxDjXg {BOOL},
  qxwpxg {BOOL},
  qxborrow {BOOL},
  qxReturn {BOOL},
  qxSysSet {BOOL},
  qxAddData {BOOL},
  qxModifyStock {BOOL}
);

create table 管理员日志 (
  id {ID},
  事件 {TEXT},
  日期 {DATETIME},
  管理员 {TEXT},
  说明 {MEMO}
);

create table 系统设置 (
  图书馆名 {TEXT},
  地址 {TEXT},
  电话 {TEXT},
  负责人 {TEXT},
  超期每日罚金 {MONEY},
  押金倍数 {FLOAT},
  赔损金额倍数 {FLOAT},
  开户费 {MONEY},
  借出时打印清单 {BOOL},
  启用押金功能 {BOOL},
  借阅数量限制功能 {BOOL},
  启用超期罚金 {BOOL},
  启用读者租金 {BOOL},
  启用读者有效期 {BOOL},
  启用租金功能 {BOOL},
  显示院系 {BOOL},
  显示班级 {BOOL},
  启用预定功能 {BOOL},
  添加图书时条码重复自动显示数据 {BOOL},
  借阅证背面文字 {MEMO},
  WebNotice {MEMO},
  a1 {TEXT},
  a2 {TEXT},
  a3 {TEXT},
  归还焦点条形码 {BOOL},
  归还焦点图书编号 {BOOL},
  归还焦点读者编号 {BOOL},
  借阅焦点编号 {BOOL},
  借阅焦点条形码 {BOOL}
);

create table b_tuiJian (
  id {ID},
  编号 {TEXT},
  名称 {TEXT},
  作者 {TEXT},
  分类 {TEXT},
  存放位置 {TEXT},
  推荐人 {TEXT},
  memo {TEXT}
);

create table 分类 (名称 {TEXT} not null primary key);
create table 二级分类 (名称 {TEXT} not null primary key);
create table a1 (名称 {TEXT} not null primary key);
create table a2 (名称 {TEXT} not null primary key);
create table a3 (名称 {TEXT} not null primary key);
-- A publisher may have several ISBN prefixes: one row each, told apart by id.
create table 出版社名 (出版社名 {TEXT} not null, isbn {TEXT}, 出版地 {TEXT}, id {ID});
create index 出版社名_名 on 出版社名(出版社名);
create index 出版社名_isbn on 出版社名(isbn);
create table 存放位置 (存放位置名 {TEXT} not null primary key);
create table 币种 (币种 {TEXT} not null primary key);
create table 附件名 (附件名 {TEXT} not null primary key);
create table 单位名称 (单位名称 {TEXT} not null primary key);
create table 证件名 (证件名 {TEXT} not null primary key);
create table 读者类别 (类别名 {TEXT} not null primary key, 借阅数量限制 {INT}, 借阅天数 {INT}, 租金 {MONEY});
create table 物品级别 (名称 {TEXT} not null primary key, 租金 {MONEY}, 可借数量 {INT});
create table 院系 (名称 {TEXT} not null primary key);
create table 班级 (名称 {TEXT} not null primary key);
