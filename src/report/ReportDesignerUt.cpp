/*
 * Shows an open ReportDesign in a designer window: a canvas that paints bands and objects at a
 * fixed pixel scale and lets the mouse select, move and resize objects, plus an object tree and a
 * property form. The canvas and the window share one ReportDesign, which the canvas holds by
 * reference and the window owns as design_. Every edit goes to that design, and afterwards the
 * window rebuilds the tree, reloads the form, resizes the canvas or updates the title as needed.
 * The selection lives in the canvas; currentBand_ names the band whose height the form shows and
 * where new objects go. The loading_ flag is set while the tree or form is filled from the design,
 * so their change signals don't write back.
 */
#include "report/ReportDesignerUt.h"

#include "report/Barcode.h"
#include "report/ReportFamilyPreview.h"
#include "widgets/FormHelpers.h"
#include "widgets/Prompt.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateTime>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QSplitter>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace shelvar {

namespace {

// The selected object's bottom-right handle is drawn this many pixels square, and a press within
// this distance of that corner starts a resize instead of a move.
constexpr int kHandle = 6; // pixels of the resize corner

// Used in the add-object action captions and in each object's tree caption; a kind outside the
// five cases gets an empty caption.
QString kindCaption(ObjectKind kind)
{
    switch (kind) {
    case ObjectKind::Text: return QStringLiteral("文本");
    case ObjectKind::Barcode: return QStringLiteral("条码");
    case ObjectKind::Line: return QStringLiteral("直线");
    case ObjectKind::Frame: return QStringLiteral("矩形框");
    case ObjectKind::Picture: return QStringLiteral("图片");
    }
    return {};
}

// Gives "name (kind name, height mm)"; the toolbar band list keeps only the text before the first
// space.
QString bandCaption(const ReportBand& band)
{
    // Any kind missing from this table gets an empty name from value().
    static const QHash<BandKind, QString> names{
        {BandKind::Title, QStringLiteral("报表标题")},   {BandKind::PageHeader, QStringLiteral("页眉")},
        {BandKind::ColumnHeader, QStringLiteral("栏头")}, {BandKind::Data, QStringLiteral("主数据")},
        {BandKind::PageFooter, QStringLiteral("页脚")},   {BandKind::Summary, QStringLiteral("报表合计")}};
    return QStringLiteral("%1 (%2, %3 mm)").arg(names.value(band.kind), bandKindName(band.kind)).arg(band.heightMm);
}

// The entry of the alignment list that shows an alignment.
int alignIndex(Qt::Alignment a)
{
    // Maps an alignment to the AlignBox row: 0 left, 1 centre, 2 right. Centre is tested first,
    // and anything else gives 0; for example AlignRight|AlignVCenter gives 2, and a justified
    // alignment gives 0.
    return a & Qt::AlignHCenter ? 1 : a & Qt::AlignRight ? 2 : 0;
}

// Millimetre boxes run from 0 to max with one decimal, and their 0.5 step matches the canvas's
// half-millimetre snap.
QDoubleSpinBox* millimetres(const char* name, QWidget* parent, double max = 2000)
{
    auto* box = new QDoubleSpinBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setRange(0, max);
    box->setDecimals(1);
    box->setSingleStep(0.5);
    box->setSuffix(QStringLiteral(" mm"));
    return box;
}

QCheckBox* check(const char* name, const QString& caption, QWidget* parent)
{
    auto* box = new QCheckBox(caption, parent);
    box->setObjectName(QString::fromLatin1(name));
    return box;
}

// Each item's int goes into the item data. applyProperties reads it back with currentData, and
// loadProperties finds it with findData.
QComboBox* choice(const char* name, const QList<std::pair<QString, int>>& items, QWidget* parent)
{
    auto* box = new QComboBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    for (const auto& [caption, value] : items)
        box->addItem(caption, value);
    return box;
}

} // namespace

// ---- DesignCanvas --------------------------------------------------------

DesignCanvas::DesignCanvas(ReportDesign& design, QWidget* parent) : QWidget(parent), design_(design)
{
    setObjectName(QStringLiteral("Canvas"));
    // Without tracking, move events come only while a button is held, so mouseMoveEvent only ever
    // sees drags.
    setMouseTracking(false);
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::white);
    setPalette(p);
}

// Sets the selection and repaints without emitting selectionChanged, so callers that select from
// code refresh the tree and form themselves.
void DesignCanvas::select(ObjectRef ref)
{
    selected_ = ref;
    update();
}

// Returns the pixel y where a band's body starts. Each earlier band adds a caption strip plus its
// height, and this band adds its own caption. Example: with band 0 at 20 mm, bandTop(1) is
// int(kCaptionHeight + 20 * kPixelsPerMm) + kCaptionHeight.
int DesignCanvas::bandTop(int band) const
{
    double y = 0;
    for (int i = 0; i < band; ++i)
        y += kCaptionHeight + design_.report().bands.at(i).heightMm * kPixelsPerMm;
    return int(y) + kCaptionHeight;
}

QRectF DesignCanvas::objectRect(ObjectRef ref) const
{
    // Object positions are millimetres measured from the page's left margin and from the top of
    // the band's body.
    const QRectF mm = design_.object(ref).rectMm;
    const double left = design_.report().page.marginsMm.left() * kPixelsPerMm;
    return QRectF(left + mm.x() * kPixelsPerMm, bandTop(ref.band) + mm.y() * kPixelsPerMm,
                  mm.width() * kPixelsPerMm, mm.height() * kPixelsPerMm);
}

ObjectRef DesignCanvas::objectAt(QPointF point) const
{
    const auto& bands = design_.report().bands;
    // Searches from the last band and the last object back, so the object painted last wins where
    // objects overlap.
    for (int b = int(bands.size()) - 1; b >= 0; --b)
        for (int o = int(bands.at(b).objects.size()) - 1; o >= 0; --o)
            if (objectRect({b, o}).adjusted(-3, -3, 3, 3).contains(point))
                return {b, o};
    return {};
}

QSize DesignCanvas::sizeHint() const
{
    const auto& r = design_.report();
    // The height is the bottom of the last band plus 20 px, or 100 px with no bands; the width is
    // the oriented page width. refresh and applyBandHeight resize the canvas to this hint.
    const int height = r.bands.isEmpty() ? 100 : bandTop(int(r.bands.size()) - 1) + int(r.bands.last().heightMm * kPixelsPerMm) + 20;
    return QSize(int(r.page.orientedSizeMm().width() * kPixelsPerMm), height);
}

void DesignCanvas::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const auto& r = design_.report();
    const double width = r.page.orientedSizeMm().width() * kPixelsPerMm;
    const double left = r.page.marginsMm.left() * kPixelsPerMm;
    // The band outline spans from the left margin to the page width minus the right margin.
    const double right = width - r.page.marginsMm.right() * kPixelsPerMm;
    for (int b = 0; b < r.bands.size(); ++b) {
        const ReportBand& band = r.bands.at(b);
        const int top = bandTop(b);
        // The caption strip sits just above the band body that bandTop returns.
        const QRectF caption(0, top - kCaptionHeight, width, kCaptionHeight);
        p.fillRect(caption, QColor(225, 232, 245));
        p.setPen(Qt::darkGray);
        p.drawText(caption.adjusted(4, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, bandCaption(band));
        p.setPen(QPen(Qt::lightGray, 1, Qt::DotLine));
        p.drawRect(QRectF(left, top, right - left, band.heightMm * kPixelsPerMm));
        for (int o = 0; o < band.objects.size(); ++o) {
            const ReportObject& obj = band.objects.at(o);
            const QRectF rect = objectRect({b, o});
            // The pen follows the object's line width, never thinner than one pixel.
            p.setPen(QPen(Qt::black, qMax(1.0, obj.lineWidthMm * kPixelsPerMm)));
            switch (obj.kind) {
            case ObjectKind::Text: {
                QFont font = obj.font.toQFont();
                // Converts points to millimetres (1 pt ≈ 0.3528 mm) and then to pixels, so text
                // scales with the rest of the canvas; the size is at least 1 px.
                font.setPixelSize(qMax(1, int(obj.font.pointSize * 0.3528 * kPixelsPerMm)));
                p.setFont(font);
                p.drawText(rect, int(obj.alignment) | (obj.wordWrap ? Qt::TextWordWrap : 0), obj.text);
                p.setPen(QPen(Qt::gray, 1, Qt::DashLine));
                // A borderless text gets a dashed grey outline so it stays visible; otherwise only
                // the sides set in borders are drawn.
                if (obj.borders == BorderNone)
                    p.drawRect(rect);
                else {
                    p.setPen(QPen(Qt::black, 1));
                    if (obj.borders & BorderLeft) p.drawLine(rect.topLeft(), rect.bottomLeft());
                    if (obj.borders & BorderTop) p.drawLine(rect.topLeft(), rect.topRight());
                    if (obj.borders & BorderRight) p.drawLine(rect.topRight(), rect.bottomRight());
                    if (obj.borders & BorderBottom) p.drawLine(rect.bottomLeft(), rect.bottomRight());
                }
                break;
            }
            case ObjectKind::Barcode:
                paintBarcode(p, rect, encodeBarcode(obj.barcode, obj.text, obj.checkCharacter), obj.showText,
                             obj.font.toQFont());
                break;
            case ObjectKind::Line:
                // Runs from the rect's top-left to its bottom-right corner, so a zero-height rect
                // draws a horizontal line.
                p.drawLine(rect.topLeft(), rect.bottomRight());
                break;
            case ObjectKind::Frame:
                p.drawRect(rect);
                break;
            case ObjectKind::Picture: {
                QImage image;
                // File and Embedded sources load an image here; a Field source has no image in the
                // designer, so it shows "[field]" as a placeholder, as does an image that fails to
                // load.
                if (obj.pictureSource == PictureSource::File)
                    image.load(obj.picturePath);
                else if (obj.pictureSource == PictureSource::Embedded)
                    image.loadFromData(obj.pictureData);
                if (!image.isNull())
                    p.drawImage(rect, image);
                p.setPen(QPen(Qt::gray, 1, Qt::DashLine));
                p.drawRect(rect);
                if (image.isNull())
                    p.drawText(rect, Qt::AlignCenter, obj.pictureSource == PictureSource::Field ? u'[' + obj.pictureField + u']'
                                                                                              : QStringLiteral("图片"));
                break;
            }
            }
            // The selection outline lies 2 px outside the rect, and the handle square is centred
            // on the bottom-right corner.
            if (ObjectRef{b, o} == selected_) {
                p.setPen(QPen(Qt::blue, 1));
                p.setBrush(Qt::NoBrush);
                p.drawRect(rect.adjusted(-2, -2, 2, 2));
                p.fillRect(QRectF(rect.bottomRight() - QPointF(kHandle / 2.0, kHandle / 2.0), QSizeF(kHandle, kHandle)), Qt::blue);
            }
        }
    }
}

void DesignCanvas::mousePressEvent(QMouseEvent* event)
{
    const QPointF at = event->position();
    ObjectRef hit = objectAt(at);
    // The corner of the selected object resizes it, even where another object lies.
    if (selected_.isValid() && QLineF(objectRect(selected_).bottomRight(), at).length() <= kHandle)
        hit = selected_;
    // selectionChanged is emitted only when the selection changes; a press on empty canvas clears
    // it.
    if (hit != selected_) {
        select(hit);
        emit selectionChanged(hit);
    }
    if (!hit.isValid())
        return;
    // Every move event works from the rect and point saved at the press, not from the last step,
    // so snapping doesn't build up error.
    startRect_ = design_.object(hit).rectMm;
    dragStart_ = at;
    // Chooses resize or move from the press's distance to the hit object's bottom-right corner.
    drag_ = QLineF(objectRect(hit).bottomRight(), at).length() <= kHandle ? Drag::Resize : Drag::Move;
}

void DesignCanvas::mouseMoveEvent(QMouseEvent* event)
{
    if (drag_ == Drag::None || !selected_.isValid())
        return;
    // Whole half millimetres, as a designer's grid.
    auto snap = [](double mm) { return std::round(mm * 2) / 2; };
    const QPointF delta = (event->position() - dragStart_) / kPixelsPerMm;
    if (drag_ == Drag::Move) {
        const QPointF now = design_.object(selected_).rectMm.topLeft();
        const QPointF target(snap(startRect_.x() + delta.x()), snap(startRect_.y() + delta.y()));
        // moveObject takes a delta, so the target is made relative to where the object is now; the
        // design keeps it inside its band's left and top edges.
        design_.moveObject(selected_, target - now);
    } else {
        // The new size is the start size plus the drag, snapped; resizeObject enforces its own
        // minimum.
        design_.resizeObject(selected_, QSizeF(snap(startRect_.width() + delta.x()), snap(startRect_.height() + delta.y())));
    }
    update();
}

void DesignCanvas::mouseReleaseEvent(QMouseEvent*)
{
    // The design already changed during the drag; edited is emitted only when the rect differs
    // from the press, so a plain click doesn't reload the form.
    if (drag_ != Drag::None && selected_.isValid() && design_.object(selected_).rectMm != startRect_)
        emit edited();
    drag_ = Drag::None;
}

// ---- TReportDesignerFm ---------------------------------------------------

const QStringList& TReportDesignerFm::templateExtensions()
{
    // Lower case, because SaveClick lowercases the suffix before looking it up here.
    static const QStringList extensions{QStringLiteral("frf"), QStringLiteral("fr"), QStringLiteral("fr3"),
                                        QStringLiteral("json")};
    return extensions;
}

TReportDesignerFm::TReportDesignerFm(ReportFamily family, QWidget* parent) : QDialog(parent), family_(family)
{
    setObjectName(QStringLiteral("TReportDesignerFm"));
    setWindowFlag(Qt::WindowMaximizeButtonHint);

    ToolBar1 = namedToolBar(this);
    namedAction(ToolBar1, "actionOpen", QStringLiteral("打开"), this, &TReportDesignerFm::OpenClick);
    namedAction(ToolBar1, "actionSave", QStringLiteral("保存"), this, &TReportDesignerFm::SaveClick);
    namedAction(ToolBar1, "actionSaveAs", QStringLiteral("另存为"), this, &TReportDesignerFm::SaveAsClick);
    ToolBar1->addSeparator();
    // One add action per object kind; each lambda captures its own kind by value.
    const std::pair<const char*, ObjectKind> adders[] = {{"actionAddText", ObjectKind::Text},
                                                         {"actionAddBarcode", ObjectKind::Barcode},
                                                         {"actionAddLine", ObjectKind::Line},
                                                         {"actionAddFrame", ObjectKind::Frame},
                                                         {"actionAddPicture", ObjectKind::Picture}};
    for (const auto& [name, kind] : adders)
        namedAction(ToolBar1, name, QStringLiteral("添加") + kindCaption(kind), this, [this, k = kind] { AddObject(k); });
    namedAction(ToolBar1, "actionDelete", QStringLiteral("删除"), this, &TReportDesignerFm::DeleteClick);
    ToolBar1->addSeparator();
    BandKindBox = new QComboBox(ToolBar1);
    BandKindBox->setObjectName(QStringLiteral("BandKindBox"));
    BandKindBox->setAccessibleName(QStringLiteral("区域"));
    for (BandKind kind : {BandKind::Title, BandKind::PageHeader, BandKind::ColumnHeader, BandKind::Data,
                          BandKind::PageFooter, BandKind::Summary})
        BandKindBox->addItem(bandCaption(ReportBand{kind, 0, {}}).section(u' ', 0, 0), int(kind));
    ToolBar1->addWidget(BandKindBox);
    namedAction(ToolBar1, "actionAddBand", QStringLiteral("添加区域"), this, &TReportDesignerFm::AddBandClick);
    ToolBar1->addSeparator();
    namedAction(ToolBar1, "actionPreviewSample", QStringLiteral("预览(示例数据)"), this, [this] { PreviewClick(true); });
    namedAction(ToolBar1, "actionPreviewEmpty", QStringLiteral("预览(无数据)"), this, [this] { PreviewClick(false); });

    ObjectTree = new QTreeWidget(this);
    ObjectTree->setObjectName(QStringLiteral("ObjectTree"));
    ObjectTree->setHeaderLabels({QStringLiteral("区域和对象")});
    ObjectTree->setAccessibleName(QStringLiteral("区域和对象"));

    Canvas = new DesignCanvas(design_, this);
    auto* scroll = new QScrollArea(this);
    scroll->setWidget(Canvas);
    // The canvas keeps its own size, so the scroll bars follow the canvas size that refresh sets
    // from sizeHint.
    scroll->setWidgetResizable(false);

    auto* properties = new QWidget(this);
    properties->setObjectName(QStringLiteral("Properties"));
    auto* form = new QFormLayout(properties);
    NameEdit = namedEdit("NameEdit", properties);
    LeftBox = millimetres("LeftBox", properties);
    TopBox = millimetres("TopBox", properties);
    WidthBox = millimetres("WidthBox", properties);
    HeightBox = millimetres("HeightBox", properties);
    TextEdit = new QPlainTextEdit(properties);
    TextEdit->setObjectName(QStringLiteral("TextEdit"));
    TextEdit->setMaximumHeight(80);
    FontBox = namedEdit("FontBox", properties);
    FontSizeBox = new QDoubleSpinBox(properties);
    FontSizeBox->setObjectName(QStringLiteral("FontSizeBox"));
    FontSizeBox->setRange(1, 200);
    FontSizeBox->setDecimals(1);
    BoldBox = check("BoldBox", QStringLiteral("粗体"), properties);
    // The row order must match alignIndex: left, centre, right.
    AlignBox = choice("AlignBox", {{QStringLiteral("左对齐"), int(Qt::AlignLeft)}, {QStringLiteral("居中"), int(Qt::AlignHCenter)},
                                   {QStringLiteral("右对齐"), int(Qt::AlignRight)}}, properties);
    BorderBox = check("BorderBox", QStringLiteral("边框"), properties);
    WrapBox = check("WrapBox", QStringLiteral("自动换行"), properties);
    BarcodeBox = choice("BarcodeBox", {{QStringLiteral("Code 39"), int(BarcodeKind::Code39)},
                                       {QStringLiteral("Code 128 (A)"), int(BarcodeKind::Code128A)},
                                       {QStringLiteral("Code 128"), int(BarcodeKind::Code128)}}, properties);
    CheckCharBox = check("CheckCharBox", QStringLiteral("校验字符"), properties);
    ShowTextBox = check("ShowTextBox", QStringLiteral("显示文字"), properties);
    PictureSourceBox = choice("PictureSourceBox", {{QStringLiteral("文件"), int(PictureSource::File)},
                                                   {QStringLiteral("字段"), int(PictureSource::Field)},
                                                   {QStringLiteral("嵌入"), int(PictureSource::Embedded)}}, properties);
    PictureEdit = namedEdit("PictureEdit", properties);
    // Line width is capped at 20 mm and shown with two decimals.
    LineWidthBox = millimetres("LineWidthBox", properties, 20);
    LineWidthBox->setDecimals(2);
    LineWidthBox->setSingleStep(0.1);
    BandHeightBox = millimetres("BandHeightBox", properties);
    // Check boxes carry their own label, so their row caption is empty and they get no accessible
    // name here.
    const std::pair<QString, QWidget*> rows[] = {
        {QStringLiteral("名称"), NameEdit},       {QStringLiteral("左"), LeftBox},
        {QStringLiteral("上"), TopBox},           {QStringLiteral("宽"), WidthBox},
        {QStringLiteral("高"), HeightBox},        {QStringLiteral("内容"), TextEdit},
        {QStringLiteral("字体"), FontBox},        {QStringLiteral("字号"), FontSizeBox},
        {QString(), BoldBox},                     {QStringLiteral("对齐"), AlignBox},
        {QString(), BorderBox},                   {QString(), WrapBox},
        {QStringLiteral("条码类型"), BarcodeBox}, {QString(), CheckCharBox},
        {QString(), ShowTextBox},                 {QStringLiteral("图片来源"), PictureSourceBox},
        {QStringLiteral("图片文件/字段"), PictureEdit}, {QStringLiteral("线宽"), LineWidthBox},
        {QStringLiteral("区域高度"), BandHeightBox}};
    for (const auto& [caption, box] : rows) {
        if (!caption.isEmpty())
            box->setAccessibleName(caption);
        form->addRow(caption, box);
    }

    auto* splitter = new QSplitter(this);
    splitter->addWidget(ObjectTree);
    splitter->addWidget(scroll);
    splitter->addWidget(properties);
    splitter->setStretchFactor(1, 1);
    auto* layout = new QVBoxLayout(this);
    layout->setMenuBar(ToolBar1);
    layout->addWidget(splitter);
    resize(1200, 760);

    // Line edits apply when editing finishes; the text box, spin boxes, check boxes and combos
    // apply on every change. Each path reads the whole form back through applyProperties.
    for (QLineEdit* e : {NameEdit, FontBox, PictureEdit})
        onSignal(e, &QLineEdit::editingFinished, this, &TReportDesignerFm::applyProperties);
    onSignal(TextEdit, &QPlainTextEdit::textChanged, this, &TReportDesignerFm::applyProperties);
    for (QDoubleSpinBox* b : {LeftBox, TopBox, WidthBox, HeightBox, FontSizeBox, LineWidthBox})
        onSignal(b, &QDoubleSpinBox::valueChanged, this, &TReportDesignerFm::applyProperties);
    for (QCheckBox* c : {BoldBox, BorderBox, WrapBox, CheckCharBox, ShowTextBox})
        onSignal(c, &QCheckBox::toggled, this, &TReportDesignerFm::applyProperties);
    for (QComboBox* c : {AlignBox, BarcodeBox, PictureSourceBox})
        onSignal(c, &QComboBox::currentIndexChanged, this, &TReportDesignerFm::applyProperties);
    // Band height has its own handler because it edits the current band, not the selected object.
    onSignal(BandHeightBox, &QDoubleSpinBox::valueChanged, this, &TReportDesignerFm::applyBandHeight);
    connect(Canvas, &DesignCanvas::selectionChanged, this, [this](ObjectRef ref) {
        // Clearing the selection keeps the current band; only a real selection moves it.
        if (ref.isValid())
            currentBand_ = ref.band;
        refreshTree();
        loadProperties();
    });
    // Reloads the form after a drag so the position and size boxes show the new rect, and marks
    // the title as modified.
    connect(Canvas, &DesignCanvas::edited, this, [this] {
        loadProperties();
        updateTitle();
    });
    connect(ObjectTree, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        // Ignores the signals that refreshTree raises while rebuilding.
        if (loading_ || !item)
            return;
        const QList<QVariant> at = item->data(0, Qt::UserRole).toList();
        // Band items store a one-element list, so clicking a band item changes neither the
        // selection nor the current band.
        if (at.size() != 2)
            return;
        currentBand_ = at[0].toInt();
        Canvas->select({at[0].toInt(), at[1].toInt()});
        loadProperties();
    });
    refresh();
}

void TReportDesignerFm::openFile(const QString& path)
{
    // The design is replaced only after open succeeds, so a file that throws ReportError leaves
    // the current design untouched.
    ReportDesign opened = ReportDesign::open(path);
    design_ = std::move(opened);
    Canvas->select({});
    currentBand_ = 0;
    // The current band becomes the last Data band, or 0 when there is none.
    for (int b = 0; b < design_.report().bands.size(); ++b)
        if (design_.report().bands.at(b).kind == BandKind::Data)
            currentBand_ = b;
    refresh();
}

ObjectRef TReportDesignerFm::selected() const
{
    return Canvas->selected();
}

// Selects from code; since Canvas::select emits nothing, this refreshes the tree and form itself.
void TReportDesignerFm::selectObject(ObjectRef ref)
{
    Canvas->select(ref);
    if (ref.isValid())
        currentBand_ = ref.band;
    refreshTree();
    loadProperties();
}

void TReportDesignerFm::setCurrentBand(int band)
{
    currentBand_ = band;
    loadProperties();
}

void TReportDesignerFm::updateTitle()
{
    // The title shows the file name (or a placeholder when unnamed), the family's version, and "
    // *" while the design is modified.
    const QString name = design_.path().isEmpty() ? QStringLiteral("未命名") : QFileInfo(design_.path()).fileName();
    setWindowTitle(QStringLiteral("报表设计器 %1 - %2%3")
                       .arg(family_ == ReportFamily::V3 ? QStringLiteral("3.x") : QStringLiteral("2.x"), name,
                            design_.isModified() ? QStringLiteral(" *") : QString()));
}

// A full rebuild after edits that add or remove bands or objects.
void TReportDesignerFm::refresh()
{
    refreshTree();
    loadProperties();
    Canvas->resize(Canvas->sizeHint());
    Canvas->update();
    updateTitle();
}

void TReportDesignerFm::refreshTree()
{
    // Set first, so setCurrentItem in the loop doesn't fire the tree handler. The tree is rebuilt
    // from scratch because item data holds band and object indices, which shift after edits.
    loading_ = true;
    ObjectTree->clear();
    const auto& bands = design_.report().bands;
    for (int b = 0; b < bands.size(); ++b) {
        auto* bandItem = new QTreeWidgetItem(ObjectTree, {bandCaption(bands.at(b))});
        bandItem->setData(0, Qt::UserRole, QVariantList{b});
        for (int o = 0; o < bands.at(b).objects.size(); ++o) {
            const ReportObject& obj = bands.at(b).objects.at(o);
            auto* item = new QTreeWidgetItem(bandItem, {obj.name + u' ' + kindCaption(obj.kind)});
            item->setData(0, Qt::UserRole, QVariantList{b, o});
            if (ObjectRef{b, o} == Canvas->selected())
                ObjectTree->setCurrentItem(item);
        }
    }
    ObjectTree->expandAll();
    loading_ = false;
}

void TReportDesignerFm::loadProperties()
{
    loading_ = true;
    const ObjectRef ref = Canvas->selected();
    const bool has = ref.isValid();
    // With no selection a default ReportObject fills the form, so the boxes show its values while
    // disabled.
    const ReportObject obj = has ? design_.object(ref) : ReportObject{};
    const bool text = obj.kind == ObjectKind::Text, barcode = obj.kind == ObjectKind::Barcode,
               picture = obj.kind == ObjectKind::Picture;
    NameEdit->setText(obj.name);
    LeftBox->setValue(obj.rectMm.x());
    TopBox->setValue(obj.rectMm.y());
    WidthBox->setValue(obj.rectMm.width());
    HeightBox->setValue(obj.rectMm.height());
    // Skips the reload when the text is unchanged, so reloading while typing doesn't replace the
    // document under the cursor.
    if (TextEdit->toPlainText() != obj.text)
        TextEdit->setPlainText(obj.text);
    FontBox->setText(obj.font.family);
    FontSizeBox->setValue(obj.font.pointSize);
    BoldBox->setChecked(obj.font.bold);
    AlignBox->setCurrentIndex(alignIndex(obj.alignment));
    // Checked only when all four sides are drawn; a template with some sides shows unchecked.
    BorderBox->setChecked(obj.borders == BorderAll);
    WrapBox->setChecked(obj.wordWrap);
    // findData gives -1 for a value not listed, which leaves the combo with no entry.
    BarcodeBox->setCurrentIndex(BarcodeBox->findData(int(obj.barcode)));
    CheckCharBox->setChecked(obj.checkCharacter);
    ShowTextBox->setChecked(obj.showText);
    PictureSourceBox->setCurrentIndex(PictureSourceBox->findData(int(obj.pictureSource)));
    PictureEdit->setText(obj.pictureSource == PictureSource::Field ? obj.pictureField : obj.picturePath);
    LineWidthBox->setValue(obj.lineWidthMm);
    for (QWidget* w : std::initializer_list<QWidget*>{NameEdit, LeftBox, TopBox, WidthBox, HeightBox, LineWidthBox})
        w->setEnabled(has);
    TextEdit->setEnabled(text || barcode);
    for (QWidget* w : std::initializer_list<QWidget*>{FontBox, FontSizeBox, BoldBox})
        w->setEnabled(text || barcode);
    for (QWidget* w : std::initializer_list<QWidget*>{AlignBox, BorderBox, WrapBox})
        w->setEnabled(has && text);
    for (QWidget* w : std::initializer_list<QWidget*>{BarcodeBox, CheckCharBox, ShowTextBox})
        w->setEnabled(has && barcode);
    PictureSourceBox->setEnabled(has && picture);
    PictureEdit->setEnabled(has && picture);
    // The height box is enabled only when currentBand_ names an existing band, and shows 0
    // otherwise.
    const bool band = currentBand_ >= 0 && currentBand_ < design_.report().bands.size();
    BandHeightBox->setEnabled(band);
    BandHeightBox->setValue(band ? design_.report().bands.at(currentBand_).heightMm : 0);
    loading_ = false;
}

// Copies the selected object, overwrites the fields that its kind's widgets edit, and stores it
// back with one setObject.
void TReportDesignerFm::applyProperties()
{
    const ObjectRef ref = Canvas->selected();
    // loading_ stops the writes that loadProperties' own setValue and setText calls would cause.
    if (loading_ || !ref.isValid())
        return;
    ReportObject o = design_.object(ref);
    o.name = NameEdit->text().trimmed();
    o.rectMm = QRectF(LeftBox->value(), TopBox->value(), WidthBox->value(), HeightBox->value());
    o.lineWidthMm = LineWidthBox->value();
    switch (o.kind) {
    case ObjectKind::Text:
    case ObjectKind::Barcode:
        o.text = TextEdit->toPlainText();
        o.font.family = FontBox->text().trimmed();
        o.font.pointSize = FontSizeBox->value();
        o.font.bold = BoldBox->isChecked();
        if (o.kind == ObjectKind::Text) {
            // A justified text stays so until another alignment is picked.
            if (AlignBox->currentIndex() != alignIndex(o.alignment))
                o.alignment = Qt::Alignment(AlignBox->currentData().toInt()) | (o.alignment & Qt::AlignVertical_Mask);
            // Sides drawn one by one in a template stay as they are until the box is changed.
            if (BorderBox->isChecked() != (o.borders == BorderAll))
                o.borders = BorderBox->isChecked() ? BorderAll : BorderNone;
            o.wordWrap = WrapBox->isChecked();
        } else {
            o.barcode = BarcodeKind(BarcodeBox->currentData().toInt());
            o.checkCharacter = CheckCharBox->isChecked();
            o.showText = ShowTextBox->isChecked();
        }
        break;
    case ObjectKind::Picture:
        o.pictureSource = PictureSource(PictureSourceBox->currentData().toInt());
        // An Embedded source keeps its stored data; the edit box changes neither the field nor the
        // path then.
        if (o.pictureSource == PictureSource::Field)
            o.pictureField = PictureEdit->text().trimmed();
        else if (o.pictureSource == PictureSource::File)
            o.picturePath = PictureEdit->text().trimmed();
        break;
    case ObjectKind::Line:
    case ObjectKind::Frame:
        break;
    }
    // Per ReportDesign, setObject marks the design modified only when it changes something.
    design_.setObject(ref, o);
    refreshTree();
    Canvas->update();
    updateTitle();
}

void TReportDesignerFm::applyBandHeight()
{
    if (loading_ || currentBand_ < 0 || currentBand_ >= design_.report().bands.size())
        return;
    design_.setBandHeight(currentBand_, BandHeightBox->value());
    refreshTree();
    // The band height changes the canvas height, so the canvas is resized as well as repainted.
    Canvas->resize(Canvas->sizeHint());
    Canvas->update();
    updateTitle();
}

void TReportDesignerFm::AddObject(ObjectKind kind)
{
    if (design_.report().bands.isEmpty())
        return;
    // Clamps the current band into range: with 3 bands and currentBand_ 5, the object goes into
    // band 2.
    const int band = qBound(0, currentBand_, int(design_.report().bands.size()) - 1);
    selectObject(design_.addObject(band, kind));
    refresh();
}

void TReportDesignerFm::AddBandClick()
{
    // Cleared first because a new band is inserted in print order, which can shift later band
    // indices under an existing selection.
    Canvas->select({});
    // addBand returns the existing band's index when that kind is present, so choosing one already
    // in the report just makes it current.
    currentBand_ = design_.addBand(BandKind(BandKindBox->currentData().toInt()));
    refresh();
}

void TReportDesignerFm::DeleteClick()
{
    const ObjectRef ref = Canvas->selected();
    if (!ref.isValid())
        return;
    design_.removeObject(ref);
    // Removing an object shifts the indices of later objects, so the selection is cleared.
    Canvas->select({});
    refresh();
}

void TReportDesignerFm::PreviewClick(bool withSample)
{
    // preview throws ReportError for a template it cannot prepare; the window returned by
    // showFamilyPreview is kept in lastPreview.
    lastPreview = showFamilyPreview(this, design_.preview(withSample, QDateTime::currentDateTime()), family_);
}

void TReportDesignerFm::OpenClick()
{
    const auto path = Prompt::openFile(this, QStringLiteral("打开报表"), QStringLiteral("报表模板 (*.frf *.fr *.fr3 *.json)"));
    // Nothing happens when the prompt gives no path.
    if (path)
        openFile(*path);
}

void TReportDesignerFm::SaveClick()
{
    // A design with no file goes to Save As.
    if (design_.path().isEmpty()) {
        SaveAsClick();
        return;
    }
    const QString suffix = QFileInfo(design_.path()).suffix().toLower();
    // A suffix outside templateExtensions needs confirmation; declining goes to Save As.
    if (!templateExtensions().contains(suffix)
        && !Prompt::ask(this, QStringLiteral("文件 %1 不是报表模板文件(.frf .fr .fr3),仍然保存到这个文件吗?")
                                  .arg(QFileInfo(design_.path()).fileName()))) {
        SaveAsClick();
        return;
    }
    saveTo(design_.path());
}

void TReportDesignerFm::SaveAsClick()
{
    // The save filter depends on the family: .fr3 for 3.x, .frf or .fr for 2.x.
    const QString filter = family_ == ReportFamily::V3 ? QStringLiteral("报表模板 (*.fr3)") : QStringLiteral("报表模板 (*.frf *.fr)");
    if (const auto path = Prompt::saveFile(this, QStringLiteral("保存报表"), design_.path(), filter))
        saveTo(*path);
}

void TReportDesignerFm::saveTo(const QString& path)
{
    // save throws ReportError on failure, so the title is updated only after a successful save.
    design_.save(path);
    updateTitle();
}

void TReportDesignerFm::closeEvent(QCloseEvent* event)
{
    // Asks only when modified; the window then closes whatever the answer, so declining drops the
    // edits.
    if (design_.isModified() && Prompt::ask(this, QStringLiteral("报表已修改,要保存吗?")))
        runHandler(this, [this] { SaveClick(); });
    QDialog::closeEvent(event);
}

} // namespace shelvar
