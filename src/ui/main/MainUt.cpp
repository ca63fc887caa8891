/*
 * Builds the main window shown after login. It holds a picture-backed MDI area handed to the
 * WindowRegistry, and menus whose commands open windows through that registry. A tool bar of
 * buttons forwards to those menu commands, and a status bar completes the frame. The login state
 * is then applied to captions, labels and enabled flags. The constructor's order matters:
 * applyLoginState finds commands, menus and labels by object name and enables or disables them, so
 * buildMenus, buildToolBar and buildStatusBar must run first. Each window factory passes on the
 * shared Db, LoginState, Clock or registry it needs. An overdue reminder runs once after the first
 * show and again each time the program becomes active.
 */
#include "ui/main/MainUt.h"

#include "admin/AdminLogUt.h"
#include "admin/AdminUt.h"
#include "admin/BkJySearchUt.h"
#include "admin/ChangePwdUt.h"
#include "admin/SysInfoSetUt.h"
#include "config/LoginState.h"
#include "app/SetDataUt.h"
#include "readers/RdAddUt.h"
#include "readers/RdChongZhiUt.h"
#include "readers/RdSearchUt.h"
#include "readers/ShouRuCountUt.h"
#include "report/ReportOutput.h"
#include "catalogue/BkAddUt.h"
#include "catalogue/BkSearchUt.h"
#include "catalogue/BkTuiJianUt.h"
#include "catalogue/CodeTableUt.h"
#include "catalogue/QkAddUt.h"
#include "catalogue/QkSearchUt.h"
#include "circulation/BkBorrowUt.h"
#include "circulation/BkReturnUt.h"
#include "circulation/DueRecordUt.h"
#include "circulation/PosPrtSetUt.h"
#include "circulation/ReserveUt.h"
#include "circulation/XuJieUt.h"
#include "db/Db.h"
#include "importui/InExcelUt.h"
#include "maintenance/BackUpAccessUt.h"
#include "maintenance/BatchDataUt.h"
#include "maintenance/CleanDataUt.h"
#include "marc/InMarcUt.h"
#include "stats/BkRegUt.h"
#include "stats/BorrowChartUt.h"
#include "stats/DataCheckUt.h"
#include "stats/SortSearchUt.h"
#include "ui/main/AboutUt.h"
#include "ui/main/DesktopTools.h"
#include "widgets/FormHelpers.h"
#include "widgets/Prompt.h"
#include "widgets/WindowRegistry.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QMdiArea>
#include <QMenuBar>
#include <QPainter>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

namespace shelvar {

namespace {

// The work area with the library's picture stretched over it; a missing or
// unreadable picture leaves it empty without a word.
class PictureMdiArea : public QMdiArea {
public:
    // The picture is loaded by a relative path, so it is looked up against the process's working
    // directory rather than the program's folder.
    explicit PictureMdiArea(QWidget* parent) : QMdiArea(parent)
    {
        picture_.load(QStringLiteral("beijing.jpg"));
    }
    // A failed load leaves a null pixmap, which is what hasPicture and paintEvent test.
    bool hasPicture() const { return !picture_.isNull(); }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        // The base class paints first and the picture then covers the viewport. Subwindows are
        // child widgets painted afterwards, so they stay on top of it.
        QMdiArea::paintEvent(event);
        if (picture_.isNull())
            return;
        QPainter p(viewport());
        // Stretched to the whole viewport without keeping the picture's aspect ratio.
        p.drawPixmap(viewport()->rect(), picture_);
    }

private:
    QPixmap picture_;
};

// Refusal messages for adminOnly. This one serves the menu commands N53, N3 and N56; the next one
// serves the Excel4, Excel3 and marc1 imports.
const QString kNoRight = QStringLiteral("没有权限!");
const QString kNoAdminRight = QStringLiteral("没有管理员权限!");

} // namespace

TMainFm::TMainFm(Db& db, LoginState& state, WindowRegistry& registry, const Clock& clock, QWidget* parent)
    : QMainWindow(parent), db_(db), state_(state), registry_(registry), clock_(clock)
{
    setObjectName(QStringLiteral("TMainFm"));
    mdiArea = new PictureMdiArea(this);
    mdiArea->setObjectName(QStringLiteral("mdiArea"));
    setCentralWidget(mdiArea);
    // Hands the area to the registry; the destructor hands it nullptr so the registry is not left
    // holding a destroyed area.
    registry_.setMdiArea(mdiArea);
    buildMenus();
    buildToolBar();
    buildStatusBar();
    // Must follow the three build calls, because it looks up commands by object name and writes
    // into Label1, Label2 and the status panels they create.
    applyLoginState();
    resize(1200, 800);
    // Assigned after the menus are built. The N32 command calls through this member, so replacing
    // it changes both the menu command and the reminder.
    openOverdueList = [this]() -> QWidget* {
        return registry_.open<TDueRecordFm>(WindowRegistry::Mode::Modal,
                                            [this] { return new TDueRecordFm(db_, clock_, this); });
    };
    // Runs the reminder through runHandler each time the program becomes active, but only after
    // the first show. The first show has its own reminder in showEvent.
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState s) {
        if (s == Qt::ApplicationActive && !firstShow_)
            runHandler(this, [this] { remindOverdue(); });
    });
}

TMainFm::~TMainFm()
{
    registry_.setMdiArea(nullptr);
}

QAction* TMainFm::command(const QString& objectName) const
{
    // findChild searches all descendants by object name and gives nullptr for a name that no
    // action carries. Tool buttons share their action's name but are not QActions, so they never
    // match here.
    return findChild<QAction*>(objectName);
}

QMenu* TMainFm::menu(const QString& objectName) const
{
    return findChild<QMenu*>(objectName);
}

TMainFm::Handler TMainFm::adminOnly(const QString& message, Handler handler)
{
    // An empty handler stays empty, so addCommand still disables the command. Otherwise the
    // administrator check is made at each trigger, not when the menu is built.
    if (!handler)
        return {};
    return [this, message, handler] {
        // Reads qxadmin at trigger time, so a change to the shared LoginState takes effect without
        // rebuilding the menus.
        if (!state_.qxadmin) {
            Prompt::info(this, message);
            return;
        }
        handler();
    };
}

QAction* TMainFm::addCommand(QMenu* menu, const char* name, const QString& caption, Handler handler)
{
    auto* action = new QAction(caption, this);
    action->setObjectName(QString::fromLatin1(name));
    // A command whose window is not part of the program yet stays disabled.
    action->setEnabled(bool(handler));
    if (handler)
        onSignal(action, &QAction::triggered, this, handler);
    menu->addAction(action);
    return action;
}

void TMainFm::buildMenus()
{
    using Mode = WindowRegistry::Mode;
    // Each menu gets an object name so that menu() can find it. For example, applyLoginState
    // disables the whole N2 menu this way.
    auto newMenu = [this](const char* name, const QString& title) {
        QMenu* m = menuBar()->addMenu(title);
        m->setObjectName(QString::fromLatin1(name));
        return m;
    };

    QMenu* basic = newMenu("N1", QStringLiteral("基本操作"));
    // The lending and returning desks: F5 and F6 move between them, and
    // closing either closes the other.
    addCommand(basic, "N28", QStringLiteral("借    阅"), [this] {
        registry_.open<TBkBorrowFm>(Mode::Modeless, [this] {
            auto* w = new TBkBorrowFm(db_, state_, clock_, registry_);
            // A request from the borrowing desk to switch triggers the N29 menu action, so the
            // returning desk opens through the same handler as the menu.
            connect(w, &TBkBorrowFm::returnRequested, command(QStringLiteral("N29")), &QAction::trigger);
            // Tied to destruction, not to closing. When the other desk is not open, find gives
            // nothing and nothing is closed.
            connect(w, &QObject::destroyed, this, [this] {
                if (auto* other = registry_.find<TBkReturnFm>())
                    other->close();
            });
            return w;
        });
    })->setShortcut(Qt::Key_F5);
    addCommand(basic, "N29", QStringLiteral("归    还"), [this] {
        registry_.open<TBkReturnFm>(Mode::Modeless, [this] {
            auto* w = new TBkReturnFm(db_, state_, clock_, this);
            connect(w, &TBkReturnFm::borrowRequested, command(QStringLiteral("N28")), &QAction::trigger);
            connect(w, &QObject::destroyed, this, [this] {
                if (auto* other = registry_.find<TBkBorrowFm>())
                    other->close();
            });
            return w;
        });
    })->setShortcut(Qt::Key_F6);
    addCommand(basic, "N38", QStringLiteral("续    借"), [this] {
        registry_.open<TXuJieFm>(Mode::Modal, [this] { return new TXuJieFm(db_, this); });
    });
    addCommand(basic, "N25", QStringLiteral("添加图书"), [this] {
        registry_.open<TBkAddFm>(Mode::Modal, [this] {
            auto* w = new TBkAddFm(db_, state_, clock_, this);
            // After new books are saved, an open book list reloads; with no list open the signal
            // does nothing.
            connect(w, &TBkAddFm::booksAdded, this, [this] {
                if (auto* list = registry_.find<TBkSearchFm>())
                    list->reloadAfterEntry();
            });
            return w;
        });
    });
    addCommand(basic, "N26", QStringLiteral("添加读者"), [this] {
        registry_.open<TRdAddFm>(Mode::Modal, [this] { return new TRdAddFm(db_, state_, clock_, this); });
    });
    addCommand(basic, "N31", QStringLiteral("添加期刊"), [this] {
        registry_.open<TQkAddFm>(Mode::Modal, [this] { return new TQkAddFm(db_, state_, clock_, this); });
    });
    addCommand(basic, "N10", QStringLiteral("修改密码"), [this] {
        registry_.open<TChangePwdFm>(Mode::Modal, [this] { return new TChangePwdFm(db_, state_, this); });
    });
    addCommand(basic, "N55", QStringLiteral("收费"), [this] {
        // The charge window lives for the whole run and keeps its last entries.
        if (!chargeWindow_)
            chargeWindow_ = new TShouFeiFm(db_, state_, clock_, this);
        chargeWindow_->setWindowModality(Qt::ApplicationModal);
        // blocking() chooses between a nested loop through exec() and a plain show(); either way
        // the window is application-modal.
        if (WindowRegistry::blocking())
            chargeWindow_->exec();
        else
            chargeWindow_->show();
    });
    basic->addSeparator();
    addCommand(basic, "N11", QStringLiteral("图书管理"), [this] {
        registry_.open<TBkSearchFm>(Mode::Modal, [this] {
            auto* w = new TBkSearchFm(db_, state_, clock_, registry_, this);
            // Set inside the factory, before the registry shows the window, so the list opens
            // maximized.
            w->setWindowState(Qt::WindowMaximized);
            return w;
        });
    });
    addCommand(basic, "N23", QStringLiteral("读者管理"), [this] {
        registry_.open<TRdSearchFm>(Mode::Modal, [this] {
            auto* w = new TRdSearchFm(db_, state_, clock_, registry_, this);
            w->setWindowState(Qt::WindowMaximized);
            return w;
        });
    });
    addCommand(basic, "N30", QStringLiteral("期刊管理"), [this] {
        registry_.open<TQkSearchFm>(Mode::Modeless, [this] {
            auto* w = new TQkSearchFm(db_, state_, clock_, registry_);
            w->setWindowState(Qt::WindowMaximized);
            return w;
        });
    });
    addCommand(basic, "N53", QStringLiteral("管理员日志"), adminOnly(kNoRight, [this] {
        registry_.open<TAdminLogFm>(Mode::Modal, [this] { return new TAdminLogFm(db_, clock_, this); });
    }));
    addCommand(basic, "N7", QStringLiteral("退    出"), [this] {
        // exitConfirmed_ is set before close() so that closeEvent lets the close through without
        // asking a second time.
        if (confirmExit()) {
            exitConfirmed_ = true;
            close();
        }
    });

    QMenu* system = newMenu("N2", QStringLiteral("系统管理"));
    addCommand(system, "N3", QStringLiteral("系统管理员权限设置"), adminOnly(kNoRight, [this] {
        registry_.open<TAdminFm>(Mode::Modal, [this] { return new TAdminFm(db_, this); });
    }));
    addCommand(system, "N22", QStringLiteral("图书馆信息设置"), [this] {
        registry_.open<TSysInfoSetFm>(Mode::Modal, [this] { return new TSysInfoSetFm(db_, state_, this); });
    });
    addCommand(system, "N39", QStringLiteral("系 统 初 始 化"), [this] {
        registry_.open<TCleanDataFm>(Mode::Modal, [this] { return new TCleanDataFm(db_, state_, this); });
    });
    addCommand(system, "N49", QStringLiteral("备 份 数 据 库"), [this] {
        // The server is backed up through pg_dump where it is installed.
        if (state_.isServer() && Backup::findPgDump().isEmpty()) {
            Prompt::info(this, QStringLiteral("请使用PostgreSQL管理工具备份!"));
            return;
        }
        registry_.open<TBackUpAccessFm>(Mode::Modal, [this] { return new TBackUpAccessFm(db_, clock_, this); });
    });
    addCommand(system, "N47", QStringLiteral("数 据 库 设 置"), [this] {
        registry_.open<TSetDataFm>(Mode::Modal, [this] {
            // The database settings window gets the open Db only for a local database; on a server
            // connection it gets nullptr.
            return new TSetDataFm(state_, this, state_.isServer() ? nullptr : &db_);
        });
    });
    system->addSeparator();
    addCommand(system, "N56", QStringLiteral("批处理数据"), adminOnly(kNoRight, [this] {
        registry_.open<TBatchDataFm>(Mode::Modal, [this] { return new TBatchDataFm(db_, state_, this); });
    }));

    QMenu* codes = newMenu("N5", QStringLiteral("基础信息设置"));
    // Every code table uses the same TCodeTableFm class, so registry_.open is keyed by the window
    // name string instead of a type. That same name selects its configuration through
    // CodeTableConfig::byWindow.
    auto codeTable = [this](const char* window) -> Handler {
        const QString key = QString::fromLatin1(window);
        return [this, key] {
            registry_.open(key, WindowRegistry::Mode::Modal, [this, key] {
                return new TCodeTableFm(db_, state_, CodeTableConfig::byWindow(key), this);
            });
        };
    };
    addCommand(codes, "N16", QStringLiteral("读者类别设置"), codeTable("TRdKindFm"));
    addCommand(codes, "N51", QStringLiteral("物品级别设置"), codeTable("TRentLevelFm"));
    addCommand(codes, "N8", QStringLiteral("图书分类设置"), codeTable("TBkKindFm"));
    addCommand(codes, "N9", QStringLiteral("二级分类设置"), codeTable("TBk2KindFm"));
    addCommand(codes, "N12", QStringLiteral("出版社名设置"), codeTable("TPubFm"));
    addCommand(codes, "N13", QStringLiteral("单位/部门名"), codeTable("TDepartMentFm"));
    addCommand(codes, "N14", QStringLiteral("存放位置"), codeTable("TPlaceFm"));
    addCommand(codes, "N15", QStringLiteral("证件名设置"), codeTable("TPaperFm"));
    addCommand(codes, "N4", QStringLiteral("币种名设置"), codeTable("TMoneyKindFm"));
    // applyLoginState replaces the placeholder captions of N21, a21 and a31 with the login state's
    // a1, a2 and a3 followed by the same suffix.
    addCommand(codes, "N21", QStringLiteral("a1"), codeTable("Ta1Fm"));
    addCommand(codes, "a21", QStringLiteral("a2"), codeTable("Ta2Fm"));
    addCommand(codes, "a31", QStringLiteral("a3"), codeTable("Ta3Fm"));

    QMenu* queries = newMenu("N17", QStringLiteral("查询和统计"));
    addCommand(queries, "N6", QStringLiteral("借出记录"), [this] {
        registry_.open<TBkJySearchFm>(Mode::Modal, [this] { return new TBkJySearchFm(db_, state_, clock_, this); });
    });
    // Calls through openOverdueList, so the menu and the reminder open the list the same way.
    addCommand(queries, "N32", QStringLiteral("逾期记录"), [this] { openOverdueList(); });
    addCommand(queries, "N45", QStringLiteral("分 类 统 计"), [this] {
        registry_.open<TSortSearchFM>(Mode::Modal, [this] { return new TSortSearchFM(db_, clock_, this); });
    });
    addCommand(queries, "N33", QStringLiteral("入库信息统计"), [this] {
        registry_.open<TBkRegFm>(Mode::Modal, [this] { return new TBkRegFm(db_, clock_, this); });
    });
    addCommand(queries, "N40", QStringLiteral("图书借阅统计"), [this] {
        registry_.open<TBkChartFm>(Mode::Modal, [this] { return new TBkChartFm(db_, this); });
    });
    addCommand(queries, "N41", QStringLiteral("期刊借阅统计"), [this] {
        registry_.open<TQkChartFm>(Mode::Modal, [this] { return new TQkChartFm(db_, this); });
    });
    addCommand(queries, "N42", QStringLiteral("读者借阅统计"), [this] {
        registry_.open<TRdChartFm>(Mode::Modal, [this] { return new TRdChartFm(db_, this); });
    });
    addCommand(queries, "N50", QStringLiteral("资金统计"), [this] {
        registry_.open<TShouRuCountFm>(Mode::Modal, [this] { return new TShouRuCountFm(db_, clock_, this); });
    });
    addCommand(queries, "N54", QStringLiteral("数据盘点"), [this] {
        registry_.open<TDataCheckFm>(Mode::Modal, [this] { return new TDataCheckFm(db_, clock_, this); });
    });
    addCommand(queries, "N37", QStringLiteral("预定信息"), [this] {
        registry_.open<TReserveFm>(Mode::Modal, [this] { return new TReserveFm(db_, clock_, this); });
    });
    addCommand(queries, "BS1", QStringLiteral("网页推荐信息"), [this] {
        registry_.open<TBkTuiJianFm>(Mode::Modal, [this] { return new TBkTuiJianFm(db_, clock_, this); });
    });

    QMenu* tools = newMenu("N34", QStringLiteral("工具"));
    addCommand(tools, "N35", QStringLiteral("记事本"),
               [this] { DesktopTools::startFirstOf(this, DesktopTools::textEditors(), QStringLiteral("记事本")); });
    addCommand(tools, "N36", QStringLiteral("计算器"),
               [this] { DesktopTools::startFirstOf(this, DesktopTools::calculators(), QStringLiteral("计算器")); });
    addCommand(tools, "N44", QStringLiteral("打印机"), [this] { PrinterChoice::forRun().choose(this); });
    addCommand(tools, "POS1", QStringLiteral("Pos小票打印机"), [this] {
        registry_.open<TPosPrtSetFm>(Mode::Modal, [this] { return new TPosPrtSetFm(db_, state_, clock_, this); });
    });

    QMenu* import = newMenu("N43", QStringLiteral("数据导入"));
    addCommand(import, "Excel2", QStringLiteral("Excel导入读者数据"), [this] {
        registry_.open<TInExcelRdFm>(Mode::Modal, [this] { return new TInExcelRdFm(db_, state_, clock_, this); });
    });
    addCommand(import, "Excel1", QStringLiteral("Excel导入图书数据"), [this] {
        registry_.open<TInExcelDataFm>(Mode::Modal, [this] { return new TInExcelDataFm(db_, state_, clock_, this); });
    });
    addCommand(import, "Excel4", QStringLiteral("Excel导入期刊数据"), adminOnly(kNoAdminRight, [this] {
        registry_.open<TInExcelQkFm>(Mode::Modal, [this] { return new TInExcelQkFm(db_, state_, clock_, this); });
    }));
    addCommand(import, "Excel3", QStringLiteral("Excel导入借阅记录"), adminOnly(kNoAdminRight, [this] {
        registry_.open<TInExcelJyFm>(Mode::Modal, [this] { return new TInExcelJyFm(db_, state_, clock_, this); });
    }));
    addCommand(import, "marc1", QStringLiteral("马克marc数据导入"), adminOnly(kNoAdminRight, [this] {
        registry_.open<TInMarcFm>(Mode::Modal, [this] { return new TInMarcFm(db_, state_, clock_, this); });
    }));

    QMenu* help = newMenu("N18", QStringLiteral("帮助"));
    // The help files are looked for next to the executable, not in the working directory.
    addCommand(help, "N19", QStringLiteral("使用帮助"), [] { DesktopTools::openHelp(QCoreApplication::applicationDirPath()); });
    addCommand(help, "N20", QStringLiteral("关    于"), [this] {
        registry_.open<TAboutFm>(Mode::Modal, [this] { return new TAboutFm(state_, this); });
    });
}

QAction* TMainFm::addToolButton(const char* name, const QString& caption, QAction* menuCommand)
{
    auto* action = new QAction(caption, this);
    action->setObjectName(QString::fromLatin1(name));
    // Copies the command's enabled state once, at creation. applyLoginState disables refused
    // commands before it makes the buttons, so a refused command gives a disabled button.
    action->setEnabled(menuCommand->isEnabled());
    // Triggering forwards to the menu action, so a button runs the same handler as its menu
    // command, including any adminOnly check.
    connect(action, &QAction::triggered, menuCommand, &QAction::trigger);
    ToolBar1->addAction(action);
    // widgetForAction gives the button the tool bar made for the action; it gets the action's
    // object name and a fixed 61x52 size.
    if (auto* button = qobject_cast<QToolButton*>(ToolBar1->widgetForAction(action))) {
        button->setObjectName(QString::fromLatin1(name));
        button->setFixedSize(61, 52);
    }
    return action;
}

void TMainFm::buildToolBar()
{
    // Label1 and Label2 are only created here. applyLoginState adds them at the right end of the
    // tool bar after the buttons.
    ToolBar1 = addToolBar(QStringLiteral("ToolBar1"));
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1->setMovable(false);
    ToolBar1->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label2 = new QLabel(this);
    Label2->setObjectName(QStringLiteral("Label2"));
}

void TMainFm::buildStatusBar()
{
    StatusPanel1 = new QLabel(this);
    StatusPanel2 = new QLabel(this);
    StatusPanel3 = new QLabel(this);
    // Fixed widths of 200, 300 and 400 pixels, named StatusPanel1 to StatusPanel3 in this order.
    // applyLoginState fills them with the program name, the phone number and the company with its
    // web address.
    const std::pair<QLabel*, int> panels[] = {{StatusPanel1, 200}, {StatusPanel2, 300}, {StatusPanel3, 400}};
    int n = 1;
    for (const auto& [label, width] : panels) {
        label->setObjectName(QStringLiteral("StatusPanel%1").arg(n++));
        label->setFixedWidth(width);
        statusBar()->addWidget(label);
    }
}

void TMainFm::applyLoginState()
{
    // Each custom code table's caption is the login state's text plus the same suffix used by the
    // fixed menu entries.
    command(QStringLiteral("N21"))->setText(state_.a1 + QStringLiteral("设置"));
    command(QStringLiteral("a21"))->setText(state_.a2 + QStringLiteral("设置"));
    command(QStringLiteral("a31"))->setText(state_.a3 + QStringLiteral("设置"));
    Label1->setText(QStringLiteral("  当前管理员:") + state_.currentAdmin);
    Label2->setText(state_.isServer() ? QStringLiteral("  当前系统是: PostgreSQL")
                                      : QStringLiteral("  当前数据库是: SQLite"));
    setWindowTitle(state_.softname);
    StatusPanel1->setText(state_.softname);
    StatusPanel2->setText(state_.tel);
    StatusPanel3->setText(state_.company + u' ' + state_.web);

    // Commands the administrator may not use, each with the flag it needs.
    const std::pair<const char*, bool LoginState::*> gates[] = {
        {"N28", &LoginState::qxborrow}, {"N38", &LoginState::qxborrow}, {"N29", &LoginState::qxreturn},
        {"N25", &LoginState::qxadddata}, {"N26", &LoginState::qxadddata}, {"N31", &LoginState::qxadddata},
        {"N11", &LoginState::qxbk}, {"N23", &LoginState::qxrd}, {"N30", &LoginState::qxqk}};
    // A false flag disables its command; for example, qxborrow false disables both N28 and N38.
    // Flags never enable a command, so one disabled by addCommand for lack of a handler stays
    // disabled.
    for (const auto& [name, flag] : gates)
        if (!(state_.*flag))
            command(QString::fromLatin1(name))->setEnabled(false);
    // Disabling the whole N2 menu blocks its commands from the menu bar. The tool bar's N22 button
    // is a separate action, hence the extra check in the loop below.
    if (!state_.qxsysset)
        menu(QStringLiteral("N2"))->setEnabled(false);

    // The tool bar, left to right; "信息设置" also needs the system-management right.
    struct Button { const char* caption; const char* target; QStyle::StandardPixmap picture; };
    const Button buttons[] = {
        {"借阅[F5]", "N28", QStyle::SP_ArrowRight}, {"归还[F6]", "N29", QStyle::SP_ArrowLeft},
        {"图书管理", "N11", QStyle::SP_FileDialogDetailedView}, {"读者管理", "N23", QStyle::SP_DirHomeIcon},
        {"信息设置", "N22", QStyle::SP_FileDialogInfoView}, {"帮助", "N19", QStyle::SP_DialogHelpButton},
        {"退出", "N7", QStyle::SP_DialogCloseButton}};
    int n = 1;
    for (const auto& [caption, target, picture] : buttons) {
        // Names run ToolButton1 to ToolButton7 in this order. addToolButton converts the name into
        // a QString at once, so the byte array only needs to live through the call.
        const QByteArray name = QStringLiteral("ToolButton%1").arg(n++).toLatin1();
        // The captions are UTF-8 literals, hence fromUtf8; the target names are plain ASCII.
        QAction* button = addToolButton(name.constData(), QString::fromUtf8(caption), command(QString::fromLatin1(target)));
        button->setIcon(style()->standardIcon(picture));
        if (QLatin1String(target) == QLatin1String("N22") && !state_.qxsysset)
            button->setEnabled(false);
    }
    // An expanding spacer pushes the administrator and database labels to the right end of the
    // tool bar.
    auto* spacer = new QWidget(this);
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    ToolBar1->addWidget(spacer);
    ToolBar1->addWidget(Label1);
    ToolBar1->addWidget(Label2);
}

bool TMainFm::confirmExit()
{
    return Prompt::ask(this, QStringLiteral("确认要退出吗?"), QStringLiteral("请确认"));
}

void TMainFm::closeEvent(QCloseEvent* event)
{
    // A close from the window frame or the system asks here. The exit command has already asked,
    // and exitConfirmed_ lets its close through.
    if (!exitConfirmed_ && !confirmExit()) {
        event->ignore();
        return;
    }
    // Once a close is accepted, any later close goes through without asking.
    exitConfirmed_ = true;
    event->accept();
    // closed is emitted only for an accepted close.
    emit closed();
}

void TMainFm::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (firstShow_) {
        firstShow_ = false;
        // Deferred by a zero-length timer, so the reminder opens after the window has finished
        // showing rather than inside its show event.
        QTimer::singleShot(0, this, &TMainFm::remindOverdue);
    }
}

void TMainFm::remindOverdue()
{
    // Opens the list only when RemindYN is exactly "1", a function to open it is set, and the list
    // this reminder opened is not still alive. overdueList_ is a QPointer and turns null when that
    // window is destroyed, so a closed list does not block the next reminder.
    if (state_.RemindYN != QLatin1String("1") || !openOverdueList || overdueList_)
        return;
    overdueList_ = openOverdueList();
}

} // namespace shelvar
