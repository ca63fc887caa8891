/*
 * Draws each horizontal header section with a small filter arrow at its right end, and keeps
 * presses on that arrow away from QHeaderView's sort and resize handling. buttonIn derives the
 * arrow strip from a section rectangle. Painting, hit testing and filterButtonRect all use it, so
 * they agree on where the arrow is. A press on the arrow is stored in pressedButton_, and only a
 * release over the same arrow emits filterButtonClicked. Every other press goes to the base class.
 * filtered_ is set from outside and changes only the arrow's colour.
 */
#include "widgets/DataGridHeader.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStyleOptionHeader>

namespace shelvar {

namespace {
// Width of the arrow strip. Sections narrower than 2*14+4 = 32 pixels get no arrow at all.
constexpr int kButtonWidth = 14;
constexpr int kButtonMargin = 4; // left free at the section's edge for the resize grip
} // namespace

DataGridHeader::DataGridHeader(QWidget* parent) : QHeaderView(Qt::Horizontal, parent)
{
    setSectionsClickable(true);
    setSortIndicatorShown(true);
    // Section -1 means no column shows a sort arrow until a sort is set.
    setSortIndicator(-1, Qt::AscendingOrder);
    setHighlightSections(false);
}

QRect DataGridHeader::buttonIn(const QRect& section)
{
    // Example: a section from x 0 to 99 gets the arrow at x 82 to 95 (99-4-14+1 = 82), which
    // leaves x 96 to 99 free for the resize grip.
    if (section.width() < 2 * kButtonWidth + kButtonMargin)
        return {};
    return QRect(section.right() - kButtonMargin - kButtonWidth + 1, section.top(), kButtonWidth, section.height());
}

QRect DataGridHeader::filterButtonRect(int logicalIndex) const
{
    // Hidden or unknown sections yield a null rectangle, so buttonAt never matches them.
    if (logicalIndex < 0 || logicalIndex >= count() || isSectionHidden(logicalIndex))
        return {};
    // sectionViewportPosition already accounts for horizontal scrolling, so the rectangle matches
    // what is painted.
    return buttonIn(QRect(sectionViewportPosition(logicalIndex), 0, sectionSize(logicalIndex), height()));
}

void DataGridHeader::setFilteredSections(const QSet<int>& sections)
{
    filtered_ = sections;
    // A repaint is needed so the arrow colours follow the new set.
    viewport()->update();
}

int DataGridHeader::buttonAt(const QPoint& pos) const
{
    const int section = logicalIndexAt(pos);
    // Returns -1 when the point lies on a caption or outside every arrow.
    return section >= 0 && filterButtonRect(section).contains(pos) ? section : -1;
}

void DataGridHeader::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const
{
    const QRect button = buttonIn(rect);
    // Sections too narrow for an arrow are painted entirely by the base class.
    if (button.isNull()) {
        QHeaderView::paintSection(painter, rect, logicalIndex);
        return;
    }
    // Caption and sort arrow in the section less the filter arrow's strip.
    painter->save();
    // In the 100-pixel example the caption gets the first 82 pixels.
    QHeaderView::paintSection(painter, QRect(rect.left(), rect.top(), button.left() - rect.left(), rect.height()),
                              logicalIndex);
    painter->restore();

    painter->save();
    QStyleOptionHeader opt;
    initStyleOption(&opt);
    // The strip runs from the arrow to the section's right edge, including the grip margin, so its
    // background closes the section.
    opt.rect = QRect(button.left(), rect.top(), rect.right() - button.left() + 1, rect.height());
    opt.section = logicalIndex;
    opt.position = QStyleOptionHeader::End;
    style()->drawControl(QStyle::CE_HeaderSection, &opt, painter, this);
    const QPointF c = button.center();
    QPainterPath arrow;
    // The path is a downward triangle 8 pixels wide and 5 high, around the arrow's centre.
    arrow.moveTo(c.x() - 4, c.y() - 2);
    arrow.lineTo(c.x() + 4, c.y() - 2);
    arrow.lineTo(c.x(), c.y() + 3);
    arrow.closeSubpath();
    painter->setRenderHint(QPainter::Antialiasing);
    // A filtered column's arrow takes the highlight colour.
    painter->fillPath(arrow, filtered_.contains(logicalIndex) ? palette().color(QPalette::Highlight)
                                                              : palette().color(QPalette::ButtonText));
    painter->restore();
}

QSize DataGridHeader::sizeHint() const
{
    if (orientation() != Qt::Horizontal)
        return QHeaderView::sizeHint();
    // Captions are one line: a sample with Latin and Chinese letters takes the
    // height of either font, as the tallest caption would.
    QStyleOptionHeader opt;
    initStyleOption(&opt);
    opt.text = QStringLiteral("Ag编号");
    QSize size = style()->sizeFromContents(QStyle::CT_HeaderSection, &opt, QSize(), this);
    // Room for the arrow is added so the hinted width still fits a caption beside it.
    size.rwidth() += kButtonWidth + kButtonMargin;
    return size;
}

QSize DataGridHeader::sectionSizeFromContents(int logicalIndex) const
{
    QSize size = QHeaderView::sectionSizeFromContents(logicalIndex);
    // Sizing a section to its contents leaves the caption clear of the arrow.
    size.rwidth() += kButtonWidth + kButtonMargin;
    return size;
}

void DataGridHeader::mousePressEvent(QMouseEvent* event)
{
    // Only a left-button press on an arrow is taken over. Any other press sorts, resizes or drags
    // as usual.
    const int section = event->button() == Qt::LeftButton ? buttonAt(event->position().toPoint()) : -1;
    if (section < 0) {
        QHeaderView::mousePressEvent(event);
        return;
    }
    // The base class never sees this press, so no sort or resize starts. The release completes the
    // click.
    pressedButton_ = section;
    event->accept();
}

void DataGridHeader::mouseReleaseEvent(QMouseEvent* event)
{
    if (pressedButton_ < 0) {
        QHeaderView::mouseReleaseEvent(event);
        return;
    }
    const int section = pressedButton_;
    pressedButton_ = -1;
    event->accept();
    // A release away from the arrow cancels the click. pressedButton_ has already been reset
    // either way.
    if (buttonAt(event->position().toPoint()) == section)
        emit filterButtonClicked(section);
}

void DataGridHeader::mouseDoubleClickEvent(QMouseEvent* event)
{
    // A quick second click on the arrow opens the filter again rather than counting as a double click.
    if (buttonAt(event->position().toPoint()) >= 0) {
        // Handled as a fresh press, so the release that follows emits filterButtonClicked again.
        mousePressEvent(event);
        return;
    }
    QHeaderView::mouseDoubleClickEvent(event);
}

} // namespace shelvar
