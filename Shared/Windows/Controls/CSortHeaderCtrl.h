#pragma once
// The header of the report lists: it marks the column the list is sorted by
// with the style's sort arrow and shows a tooltip per column when the list
// gives one (the model-driven list does, from its model).

#include <QHeaderView>
#include <functional>
#include <string>

class CSortHeaderCtrl : public QHeaderView {
public:
    explicit CSortHeaderCtrl(QWidget* parent = nullptr);

    // Moves the arrow to the column (a header section) and direction; gives
    // the column that carried it before (-1 for none).
    int SetSortImage(int column, bool ascending);
    int GetSortColumn() const { return sortColumn_; }
    bool IsSortAscending() const { return sortAscending_; }

    // The tooltip text of a header section; empty shows none. Without a
    // source no section has a tooltip.
    void SetColumnToolTipSource(std::function<std::string(int section)> source);

protected:
    bool event(QEvent* event) override;

private:
    int sortColumn_ = -1;
    bool sortAscending_ = true;
    std::function<std::string(int section)> columnToolTip_;
};
