// The readings' rows under one heading row per tag, the tags in the order their first sensor was
// read (the tags' walk order), each tag's sensors in the order they appeared. A heading names its
// tag (its description, or "Tag <cluster>"; cluster number and revision in its tooltip) in the
// Sensor column, wherever that is moved, cut like any cell when too long; it holds no value,
// cannot be selected and maps to no source row. (A heading spanning the row would be lost when
// the last column in order is hidden, and a view's select-all spans from the first column to
// the last in order, so the heading keeps to one cell.) The sort keeps the headings in walk order
// and sorts the sensors within each.
#pragma once

#include "app/readview/readings_model.h"

#include <QAbstractProxyModel>
#include <QSortFilterProxyModel>

#include <string>
#include <vector>

class TagGroupsModel : public QAbstractProxyModel {
  public:
    explicit TagGroupsModel(ReadingsModel* source, QObject* parent = nullptr);

    QModelIndex index(int row, int column,
                      const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    QModelIndex sibling(int row, int column, const QModelIndex& index) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    bool hasChildren(const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex mapToSource(const QModelIndex& proxyIndex) const override;
    QModelIndex mapFromSource(const QModelIndex& sourceIndex) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // Whether `index` is a tag's heading row (or one of its cells).
    static bool IsHeading(const QModelIndex& index);

  private:
    struct Group {
        std::string clusterId;
        int clusterRev = 0;
        std::vector<int> sourceRows;
    };
    struct Place {
        int group;
        int child;
    };
    void Rebuild();
    void AddSourceRows(int first, int last);
    void ForwardDataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                            const QList<int>& roles);
    QVariant HeadingData(const Group& group, int column, int role) const;

    ReadingsModel* source_;
    std::vector<Group> groups_;
    std::vector<Place> placeOf_; // by source row
};

// Sorts the sensors of each tag by the chosen column and leaves the headings in walk order,
// ascending or descending.
class TagGroupsSort : public QSortFilterProxyModel {
  public:
    using QSortFilterProxyModel::QSortFilterProxyModel;

  protected:
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;
};

// What a tag's heading says: its description, or "Tag <cluster>" when it has none.
QString TagHeadingText(const Reading& reading);
// The heading's tooltip: the description with the tag's cluster number and revision.
QString TagHeadingTip(const Reading& reading);
