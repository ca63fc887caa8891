#pragma once

#include "report/ReportDesign.h"
#include "report/ReportOutput.h"

#include <QDialog>
#include <QPointer>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLineEdit;
class QPlainTextEdit;
class QToolBar;
class QTreeWidget;

namespace shelvar {

// The page of the design: bands one under another, each with its caption
// strip, and their objects. A click selects the object under the mouse; a
// drag moves it, a drag from its lower right corner resizes it.
class DesignCanvas : public QWidget {
    Q_OBJECT
public:
    DesignCanvas(ReportDesign& design, QWidget* parent);

    static constexpr double kPixelsPerMm = 4.0;
    static constexpr int kCaptionHeight = 14;

    ObjectRef selected() const { return selected_; }
    void select(ObjectRef ref);
    // Where the band's working area (below its caption) starts, in pixels.
    int bandTop(int band) const;
    QRectF objectRect(ObjectRef ref) const;
    ObjectRef objectAt(QPointF point) const;
    QSize sizeHint() const override;

signals:
    void selectionChanged(ObjectRef ref);
    void edited();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    ReportDesign& design_;
    ObjectRef selected_;
    enum class Drag { None, Move, Resize } drag_ = Drag::None;
    QPointF dragStart_;
    QRectF startRect_;
};

// The report designer: the template's bands and objects, their properties,
// adding, moving, resizing and deleting objects, preview and save. The family
// decides the title and the preview's commands.
class TReportDesignerFm : public QDialog {
    Q_OBJECT
public:
    explicit TReportDesignerFm(ReportFamily family, QWidget* parent = nullptr);

    // Opens the template (a missing file gives an empty report under that
    // name); throws ReportError for a file that is not a template.
    void openFile(const QString& path);
    const ReportDesign& design() const { return design_; }
    ReportFamily family() const { return family_; }
    ObjectRef selected() const;
    void selectObject(ObjectRef ref);
    // The band that new objects go into and whose height is edited.
    int currentBand() const { return currentBand_; }
    void setCurrentBand(int band);

    void OpenClick();
    // Saves to the file it came from; a file whose last extension is not a
    // template's is only overwritten when the operator agrees.
    void SaveClick();
    void SaveAsClick();
    void AddObject(ObjectKind kind);
    // Adds the band chosen in BandKindBox.
    void AddBandClick();
    void DeleteClick();
    void PreviewClick(bool withSample);

    // Extensions of template files, lower case.
    static const QStringList& templateExtensions();

    QPointer<ReportPreview> lastPreview;

    QToolBar* ToolBar1;
    QTreeWidget* ObjectTree;
    DesignCanvas* Canvas;
    QLineEdit* NameEdit;
    QDoubleSpinBox* LeftBox;
    QDoubleSpinBox* TopBox;
    QDoubleSpinBox* WidthBox;
    QDoubleSpinBox* HeightBox;
    QPlainTextEdit* TextEdit;
    QLineEdit* FontBox;
    QDoubleSpinBox* FontSizeBox;
    QCheckBox* BoldBox;
    QComboBox* AlignBox;
    QCheckBox* BorderBox;
    QCheckBox* WrapBox;
    QComboBox* BarcodeBox;
    QCheckBox* CheckCharBox;
    QCheckBox* ShowTextBox;
    QComboBox* PictureSourceBox;
    QLineEdit* PictureEdit;
    QDoubleSpinBox* LineWidthBox;
    QDoubleSpinBox* BandHeightBox;
    QComboBox* BandKindBox;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void saveTo(const QString& path);
    void refresh();
    void refreshTree();
    void loadProperties();
    void applyProperties();
    void applyBandHeight();
    void updateTitle();

    ReportFamily family_;
    ReportDesign design_;
    int currentBand_ = 0;
    bool loading_ = false;
};

} // namespace shelvar
