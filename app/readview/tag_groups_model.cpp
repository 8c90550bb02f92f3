/*
 * Arranges a flat list of sensor readings as a two-level tree, with a heading for each distinct
 * pair of cluster id and revision and the sensor rows beneath it. Two tables carry the mapping and
 * must change together: groups_ leads from a heading and child to a source row, placeOf_ leads
 * back. Rebuild fills both from nothing, AddSourceRows extends them as the source grows, and the
 * index, mapping and data methods only read them. Sensor cells are answered by the source model,
 * while heading cells are made here. The sort class at the end orders this tree.
 */
#include "app/readview/tag_groups_model.h"

#include <QFont>

namespace {
// A heading's internal id; a sensor row's is its group's row plus one.
constexpr quintptr kHeadingId = 0;

// Only the pointer is passed on, so the text ends at the first zero byte.
QString Utf8(const std::string& text) {
    return QString::fromUtf8(text.c_str());
}
} // namespace

QString TagHeadingText(const Reading& reading) {
    if (!reading.clusterDescription.empty()) {
        return Utf8(reading.clusterDescription);
    }
    return reading.clusterId.empty() ? QStringLiteral("Tag")
                                     : QStringLiteral("Tag ") + Utf8(reading.clusterId);
}

QString TagHeadingTip(const Reading& reading) {
    const QString number = QStringLiteral("tag ") + Utf8(reading.clusterId) +
                           QStringLiteral(" rev ") + QString::number(reading.clusterRev);
    // With description "Pump", cluster id "12" and revision 3 this gives "Pump (tag 12 rev 3)";
    // without a description, just "tag 12 rev 3".
    return reading.clusterDescription.empty()
               ? number
               : Utf8(reading.clusterDescription) + QStringLiteral(" (") + number +
                     QLatin1Char(')');
}

TagGroupsModel::TagGroupsModel(ReadingsModel* source, QObject* parent)
    : QAbstractProxyModel(parent), source_(source) {
    QAbstractProxyModel::setSourceModel(source);
    connect(source, &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex& parent, int first, int last) {
                if (!parent.isValid()) {
                    AddSourceRows(first, last);
                }
            });
    connect(source, &QAbstractItemModel::dataChanged, this, &TagGroupsModel::ForwardDataChanged);
    // The readings model only appends rows; anything else is taken in anew.
    const auto begin = [this] { beginResetModel(); };
    const auto end = [this] {
        Rebuild();
        endResetModel();
    };
    // Each begin must be matched by its end, so the signals are connected in pairs. Between the
    // two the tables still describe the old rows; Rebuild replaces them before views are told to
    // look again.
    connect(source, &QAbstractItemModel::modelAboutToBeReset, this, begin);
    connect(source, &QAbstractItemModel::modelReset, this, end);
    connect(source, &QAbstractItemModel::layoutAboutToBeChanged, this, begin);
    connect(source, &QAbstractItemModel::layoutChanged, this, end);
    connect(source, &QAbstractItemModel::rowsAboutToBeRemoved, this, begin);
    connect(source, &QAbstractItemModel::rowsRemoved, this, end);
    // Rows already in the source are taken in without a reset, as nothing can be connected to this
    // model during its construction.
    Rebuild();
}

void TagGroupsModel::Rebuild() {
    groups_.clear();
    placeOf_.clear();
    for (int row = 0; row < source_->rowCount(); ++row) {
        const Reading& last = *source_->LastReading(row);
        std::size_t at = 0;
        while (at < groups_.size() && (groups_[at].clusterId != last.clusterId ||
                                       groups_[at].clusterRev != last.clusterRev)) {
            ++at;
        }
        if (at == groups_.size()) {
            groups_.push_back({last.clusterId, last.clusterRev, {}});
        }
        // The group's size before the push is the new row's child number, so this must come before
        // the next line. Source rows of tags A, B, A give A the rows {0, 2} and B the row {1},
        // with places {0,0}, {1,0}, {0,1}.
        placeOf_.push_back({static_cast<int>(at), static_cast<int>(groups_[at].sourceRows.size())});
        groups_[at].sourceRows.push_back(row);
    }
}

void TagGroupsModel::AddSourceRows(int first, int last) {
    for (int row = first; row <= last; ++row) {
        const Reading& reading = *source_->LastReading(row);
        std::size_t at = 0;
        while (at < groups_.size() && (groups_[at].clusterId != reading.clusterId ||
                                       groups_[at].clusterRev != reading.clusterRev)) {
            ++at;
        }
        // Makes room for this row's place; the {0, 0} is overwritten below, on whichever path the
        // row takes.
        if (placeOf_.size() <= static_cast<std::size_t>(row)) {
            placeOf_.resize(static_cast<std::size_t>(row) + 1, {0, 0});
        }
        if (at == groups_.size()) {
            const int groupRow = static_cast<int>(groups_.size());
            beginInsertRows(QModelIndex(), groupRow, groupRow);
            // The new group already holds its first sensor, so the heading arrives together with
            // its child and no second insertion is announced for it.
            groups_.push_back({reading.clusterId, reading.clusterRev, {row}});
            placeOf_[static_cast<std::size_t>(row)] = {groupRow, 0};
            endInsertRows();
            continue;
        }
        Group& group = groups_[at];
        const int child = static_cast<int>(group.sourceRows.size());
        // Qt requires the announcement before the data changes. The parent is the heading's column
        // 0 cell, the one that carries children.
        beginInsertRows(index(static_cast<int>(at), 0), child, child);
        group.sourceRows.push_back(row);
        placeOf_[static_cast<std::size_t>(row)] = {static_cast<int>(at), child};
        endInsertRows();
    }
}

void TagGroupsModel::ForwardDataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                                        const QList<int>& roles) {
    // The source's rows are appended in order, so the changed rows of each group are one run of
    // its children: one signal per group.
    std::vector<std::pair<int, int>> runs(groups_.size(), {-1, -1});
    for (int row = topLeft.row(); row <= bottomRight.row(); ++row) {
        // Rows with no place yet, or the -1 of an invalid index, have no cell here to report.
        if (row < 0 || static_cast<std::size_t>(row) >= placeOf_.size()) {
            continue;
        }
        const Place place = placeOf_[static_cast<std::size_t>(row)];
        auto& run = runs[static_cast<std::size_t>(place.group)];
        // The -1 start needs a test here, since a minimum would keep it; the maximum below
        // replaces it by itself. If A holds source rows {0, 2} and B holds {1}, a change of rows 1
        // to 2 gives A the run 1 to 1 and B the run 0 to 0.
        run.first = run.first < 0 ? place.child : std::min(run.first, place.child);
        run.second = std::max(run.second, place.child);
    }
    for (std::size_t group = 0; group < runs.size(); ++group) {
        if (runs[group].first < 0) {
            continue;
        }
        const QModelIndex heading = index(static_cast<int>(group), 0);
        emit dataChanged(index(runs[group].first, topLeft.column(), heading),
                         index(runs[group].second, bottomRight.column(), heading), roles);
    }
}

bool TagGroupsModel::IsHeading(const QModelIndex& index) {
    // Asks for the parent rather than the internal id, so it also works on indexes of a sort model
    // placed over this one.
    return index.isValid() && !index.parent().isValid();
}

QModelIndex TagGroupsModel::index(int row, int column, const QModelIndex& parent) const {
    if (row < 0 || column < 0 || column >= columnCount()) {
        return {};
    }
    if (!parent.isValid()) {
        return row < static_cast<int>(groups_.size()) ? createIndex(row, column, kHeadingId)
                                                      : QModelIndex();
    }
    if (parent.internalId() != kHeadingId || parent.model() != this || row >= rowCount(parent)) {
        return {};
    }
    // The plus one keeps children of group 0 apart from headings, whose id is 0. A child of group
    // 2 carries id 3, from which parent() gets back to row 2.
    return createIndex(row, column, static_cast<quintptr>(parent.row()) + 1);
}

QModelIndex TagGroupsModel::parent(const QModelIndex& child) const {
    if (!child.isValid() || child.internalId() == kHeadingId) {
        return {};
    }
    return createIndex(static_cast<int>(child.internalId() - 1), 0, kHeadingId);
}

QModelIndex TagGroupsModel::sibling(int row, int column, const QModelIndex& index) const {
    return this->index(row, column, parent(index));
}

int TagGroupsModel::rowCount(const QModelIndex& parent) const {
    if (!parent.isValid()) {
        return static_cast<int>(groups_.size());
    }
    // Only a heading's first column has children, as Qt's tree models do by convention; sensor
    // rows have none.
    if (parent.internalId() != kHeadingId || parent.column() != 0 ||
        parent.row() >= static_cast<int>(groups_.size())) {
        return 0;
    }
    return static_cast<int>(groups_[static_cast<std::size_t>(parent.row())].sourceRows.size());
}

int TagGroupsModel::columnCount(const QModelIndex&) const {
    return source_->columnCount();
}

bool TagGroupsModel::hasChildren(const QModelIndex& parent) const {
    // Answered from the groups, because the base class would ask the source about the mapped
    // index, and a heading maps to none.
    return rowCount(parent) > 0;
}

QModelIndex TagGroupsModel::mapToSource(const QModelIndex& proxyIndex) const {
    if (!proxyIndex.isValid() || proxyIndex.internalId() == kHeadingId) {
        return {};
    }
    const auto group = static_cast<std::size_t>(proxyIndex.internalId() - 1);
    if (group >= groups_.size() ||
        proxyIndex.row() >= static_cast<int>(groups_[group].sourceRows.size())) {
        return {};
    }
    return source_->index(groups_[group].sourceRows[static_cast<std::size_t>(proxyIndex.row())],
                          proxyIndex.column());
}

QModelIndex TagGroupsModel::mapFromSource(const QModelIndex& sourceIndex) const {
    if (!sourceIndex.isValid() || sourceIndex.row() >= static_cast<int>(placeOf_.size())) {
        return {};
    }
    const Place place = placeOf_[static_cast<std::size_t>(sourceIndex.row())];
    // The reverse of mapToSource: the place gives the child row, and the group goes into the
    // internal id in the same form as index() uses.
    return createIndex(place.child, sourceIndex.column(), static_cast<quintptr>(place.group) + 1);
}

QVariant TagGroupsModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) {
        return {};
    }
    if (index.internalId() == kHeadingId) {
        return index.row() < static_cast<int>(groups_.size())
                   ? HeadingData(groups_[static_cast<std::size_t>(index.row())], index.column(),
                                 role)
                   : QVariant();
    }
    return source_->data(mapToSource(index), role);
}

QVariant TagGroupsModel::HeadingData(const Group& group, int column, int role) const {
    // A group is never left empty, so front() is valid. The first sensor's latest reading speaks
    // for the whole tag.
    const Reading* first = source_->LastReading(group.sourceRows.front());
    switch (role) {
    case Qt::DisplayRole:
    case ReadingsModel::CopyRole:
        return column == ReadingsModel::SensorColumn ? QVariant(TagHeadingText(*first))
                                                     : QVariant();
    case Qt::ToolTipRole:
        return TagHeadingTip(*first);
    case Qt::FontRole: {
        QFont font;
        font.setBold(true);
        return font;
    }
    default:
        return {};
    }
}

QVariant TagGroupsModel::headerData(int section, Qt::Orientation orientation, int role) const {
    // Columns are the source's own, so a section number means the same in both models.
    return source_->headerData(section, orientation, role);
}

Qt::ItemFlags TagGroupsModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) {
        return Qt::NoItemFlags;
    }
    // A heading is there to be read: it is no sensor to select, plot or copy.
    return index.internalId() == kHeadingId ? Qt::ItemIsEnabled
                                            : source_->flags(mapToSource(index));
}

bool TagGroupsSort::lessThan(const QModelIndex& left, const QModelIndex& right) const {
    if (!left.parent().isValid()) {
        // Reversed for a descending sort, which compares the other way round.
        return sortOrder() == Qt::AscendingOrder ? left.row() < right.row()
                                                 : right.row() < left.row();
    }
    return QSortFilterProxyModel::lessThan(left, right);
}
