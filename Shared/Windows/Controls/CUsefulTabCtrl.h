#pragma once
// The tab control of a dialog with pages: one page per tab, the selected
// tab's page shown and the others hidden, every page kept at the size of the
// display area, the keyboard focus moved into a page when it is selected,
// and PageSelected fired once per change of tab, by click or by code.

#include <QTabWidget>
#include <string>
#include <vector>

#include "Sharewell/Threads/Signal.h"

class CUsefulTabCtrl : public QTabWidget {
public:
    explicit CUsefulTabCtrl(QWidget* parent = nullptr);

    // The tab control takes the page into its display area; the page keeps
    // its visibility until it is selected.
    void AddPage(const std::string& text, QWidget* page);
    void InsertPage(int index, const std::string& text, QWidget* page);
    // Selects a tab by code; an index beyond the pages writes a requirement
    // failure to the log "critical" and changes nothing.
    void SelectPage(unsigned long index);
    // The selected tab's page; null without one.
    QWidget* GetCurrentPage() const;
    unsigned long GetPageCount() const { return static_cast<unsigned long>(pages_.size()); }

    // Moves the focus into the selected page: to the page when it takes the
    // focus itself, else to its first control in tab order (the tab bar when
    // it has none); an edit's cursor goes to the start of its text.
    void FocusPage();

    Signal<void(unsigned long index)> PageSelected;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void OnCurrentChanged(int index);
    void CheckSelection();
    void LayOutPages();

    std::vector<QWidget*> pages_;
    bool inserting_ = false;
};
