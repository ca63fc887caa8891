#pragma once

#include <QHeaderView>
#include <QSet>

namespace shelvar {

// The grid's column header: a click on a caption sorts (ascending, then
// descending); a click on the small arrow at the right end of a section opens
// that column's filter. Filtered columns show their arrow highlighted.
class DataGridHeader : public QHeaderView {
    Q_OBJECT
public:
    explicit DataGridHeader(QWidget* parent = nullptr);

    // Where a section's filter arrow sits, in the header's viewport coordinates.
    QRect filterButtonRect(int logicalIndex) const;
    void setFilteredSections(const QSet<int>& sections);
    bool isFiltered(int logicalIndex) const { return filtered_.contains(logicalIndex); }
    // Measured on one sample caption instead of on each caption after every reset.
    QSize sizeHint() const override;

signals:
    void filterButtonClicked(int logicalIndex);

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;
    QSize sectionSizeFromContents(int logicalIndex) const override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    static QRect buttonIn(const QRect& section);
    int buttonAt(const QPoint& pos) const;

    QSet<int> filtered_;
    int pressedButton_ = -1;
};

} // namespace shelvar
