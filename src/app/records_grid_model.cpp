/*
 * Presents a sliding window of the source table's rows as a table model. first_ is the table row
 * at the window's top, size_ the rows that fit whole, and shown_ the rows the views have been told
 * of: size_ + 1 at most, fewer near the table's end. Rows inserted in the source either move the
 * window, when it follows new rows from the end, or grow shown_ through fitShownRows(); a source
 * reset puts the window back at row 0. hold() and release() put off the handling of insertions,
 * and windowChanged is emitted after each change so the grid can update its scroll bar.
 */
#include "app/records_grid_model.h"

#include "decode/unit_glyphs.h"
#include "decode/view/unit_glyph_font.h"

#include <algorithm>

RecordsGridModel::RecordsGridModel(QAbstractItemModel* source, QObject* parent)
    : QAbstractTableModel(parent)
    , source_(source)
{
    // Only insertions and resets are followed: the window's row mapping holds only while rows are
    // appended at the end.
    connect(source, &QAbstractItemModel::rowsInserted, this, &RecordsGridModel::onSourceRowsInserted);
    connect(source, &QAbstractItemModel::modelReset, this, &RecordsGridModel::onSourceReset);
    shown_ = shownRows();
    atEnd_ = first_ >= lastFirstRow();
    learnColumns();
}

int RecordsGridModel::tableRowCount() const
{
    return source_ ? source_->rowCount() : 0;
}

// Example: 30 table rows and size_ 10; first_ 25 gives clamp(5, 0, 11) = 5 rows, first_ 0 gives
// 11.
int RecordsGridModel::shownRows() const
{
    // One more than fit whole, so the row cut off at the bottom is drawn too.
    return std::clamp(tableRowCount() - first_, 0, size_ + 1);
}

// Example: 30 rows with size_ 10 gives 20; a table of 5 rows gives 0, so a short table always
// starts at row 0.
int RecordsGridModel::lastFirstRow() const
{
    return std::max(0, tableRowCount() - size_);
}

int RecordsGridModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : shown_;
}

int RecordsGridModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() || !source_ ? 0 : source_->columnCount();
}

void RecordsGridModel::learnColumns()
{
    // Every column starts as Other and keeps that kind unless its header matches a known field,
    // compared without case.
    kinds_.assign(std::size_t(columnCount()), ColumnKind::Other);
    for (int column = 0; column < columnCount(); ++column) {
        const QString name = source_->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
        const auto is = [&name](const char* field) {
            return name.compare(QLatin1String(field), Qt::CaseInsensitive) == 0;
        };
        if (is("Value"))
            kinds_[std::size_t(column)] = ColumnKind::Value;
        else if (is("Unit"))
            kinds_[std::size_t(column)] = ColumnKind::Unit;
        else if (is("Time") || is("DC/AC") || is("AUTO"))
            kinds_[std::size_t(column)] = ColumnKind::Centred;
    }
}

namespace {

QFont pixelFont(const QStringList& families, int pixels)
{
    QFont f;
    f.setFamilies(families);
    f.setStyleHint(QFont::SansSerif);
    f.setPixelSize(pixels);
    f.setBold(false); // not the window's bold
    return f;
}

/** Arial Narrow and the faces made to its measure, then Arial and its like. */
QStringList narrowFamilies()
{
    return { QStringLiteral("Arial Narrow"), QStringLiteral("Liberation Sans Narrow"),
        QStringLiteral("Nimbus Sans Narrow"), QStringLiteral("DejaVu Sans Condensed"),
        QStringLiteral("Arial") };
}

} // namespace

QFont RecordsGridModel::gridFont()
{
    return pixelFont(narrowFamilies(), 12);
}

QFont RecordsGridModel::valueFont()
{
    return pixelFont(
        QStringList { QStringLiteral("微软雅黑"), QStringLiteral("Microsoft YaHei") } + narrowFamilies(), 12);
}

QFont RecordsGridModel::unitFont()
{
    return UnitGlyphFont::font(12);
}

QVariant RecordsGridModel::data(const QModelIndex& index, int role) const
{
    // Rows at or past shown_ have no data, so a view never reads beyond the window.
    if (!index.isValid() || !source_ || index.row() >= shown_)
        return {};
    const int column = index.column();
    const ColumnKind kind
        = std::size_t(column) < kinds_.size() ? kinds_[std::size_t(column)] : ColumnKind::Other;
    switch (role) {
    case Qt::DisplayRole: {
        // Window row r shows table row first_ + r.
        const QVariant text = source_->index(first_ + index.row(), column).data(role);
        // Only the Unit column turns glyph codes into display text; any other column passes its
        // text on as is.
        return kind == ColumnKind::Unit ? QVariant(UnitGlyphs::toDisplay(text.toString())) : text;
    }
    case Qt::TextAlignmentRole:
        switch (kind) {
        case ColumnKind::Value:
        case ColumnKind::Unit:
            return int(Qt::AlignRight | Qt::AlignVCenter);
        case ColumnKind::Centred:
            return int(Qt::AlignHCenter | Qt::AlignVCenter);
        case ColumnKind::Other:
            break;
        }
        return int(Qt::AlignLeft | Qt::AlignVCenter);
    case Qt::FontRole:
        if (kind == ColumnKind::Value)
            return valueFont_;
        if (kind == ColumnKind::Unit)
            return unitFont_;
        break;
    default:
        break;
    }
    return {};
}

QVariant RecordsGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (!source_)
        return {};
    if (orientation == Qt::Horizontal)
        return source_->headerData(section, orientation, role);
    return {};
}

void RecordsGridModel::setWindowSize(int rows)
{
    // A request for zero or fewer rows still keeps one row in the window.
    rows = std::max(1, rows);
    if (rows == size_)
        return;
    size_ = rows;
    // A taller window shows rows from further up when it would run past the
    // end; a window that showed the end goes on showing it.
    const int first = atEnd_ ? lastFirstRow() : std::min(first_, lastFirstRow());
    atEnd_ = first >= lastFirstRow();
    if (first != first_) {
        first_ = first;
        // dataChanged needs a valid range, so it is sent only while rows are shown.
        if (shown_ > 0)
            emit dataChanged(index(0, 0), index(shown_ - 1, columnCount() - 1));
        emit headerDataChanged(Qt::Vertical, 0, std::max(0, shown_ - 1));
    }
    // After a move the window's row count is brought into line with the new size, as insert or
    // remove notices.
    fitShownRows();
    emit windowChanged();
}

void RecordsGridModel::fitShownRows()
{
    const int wanted = shownRows();
    // The begin and end calls bracket the change to shown_, so the views see the row count change
    // at the same moment as the notice.
    if (wanted > shown_) {
        beginInsertRows({}, shown_, wanted - 1);
        shown_ = wanted;
        endInsertRows();
    } else if (wanted < shown_) {
        beginRemoveRows({}, wanted, shown_ - 1);
        shown_ = wanted;
        endRemoveRows();
    }
}

void RecordsGridModel::setFirstRow(int row)
{
    // Example: row 50 with lastFirstRow() 20 is taken as 20, and atEnd_ becomes true.
    row = std::clamp(row, 0, lastFirstRow());
    // atEnd_ is set even when the row does not change, so moving to the end again turns following
    // back on.
    atEnd_ = row >= lastFirstRow();
    if (row == first_)
        return;
    first_ = row;
    // The window keeps its rows, but for the one cut off at the bottom,
    // which is gone at the end of the table; only what they show changes.
    fitShownRows();
    if (shown_ > 0) {
        emit dataChanged(index(0, 0), index(shown_ - 1, columnCount() - 1));
        emit headerDataChanged(Qt::Vertical, 0, shown_ - 1);
    }
    emit windowChanged();
}

void RecordsGridModel::release()
{
    held_ = false;
    // Insertions noted during the hold are handled as one, in a single call for all of them.
    if (!rowsWaiting_)
        return;
    rowsWaiting_ = false;
    onSourceRowsInserted();
}

void RecordsGridModel::onSourceRowsInserted()
{
    // While held, insertions are only noted; release() handles them.
    if (held_) {
        rowsWaiting_ = true;
        return;
    }
    // When following moves the window, setFirstRow() has already fitted the rows and emitted
    // windowChanged. When it does not, as while the table still fits the window, the new rows are
    // added to the window below.
    if (followsNewRows_ && atEnd_) {
        const int before = first_;
        setFirstRow(lastFirstRow());
        if (first_ != before)
            return;
    }
    fitShownRows();
    // A window that did not follow may no longer show the table's end once rows are added after
    // it.
    atEnd_ = first_ >= lastFirstRow();
    emit windowChanged();
}

void RecordsGridModel::onSourceReset()
{
    beginResetModel();
    // Rows noted during a hold are covered by the reset, so none are left waiting.
    rowsWaiting_ = false;
    first_ = 0;
    atEnd_ = first_ >= lastFirstRow();
    shown_ = shownRows();
    learnColumns();
    endResetModel();
    emit windowChanged();
}
