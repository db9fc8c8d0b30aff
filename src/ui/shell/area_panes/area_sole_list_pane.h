#pragma once
// An area list pane that is its list alone, filling the pane (backup,
// users): the list's columns are made by InitializeView, the host is handed
// to the list by Initialize, which hides the pane until the list host shows
// it. The area's pane names itself and says how its list is emptied at
// every session start and end.
//
// Fatal (our own misuse): a missing host, named "<the pane's class>::Initialize".
#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "ui/shell/area_panes/area_list_pane.h"

#include <QString>
#include <QVBoxLayout>

namespace vc::shell {

// List derives from CAreaListView and has SetHost(Host*).
template <class List, class Host> class CAreaSoleListPane : public CAreaListPane
{
public:
    // Builds the list's columns (and loads their saved layout).
    void InitializeView() { list_->InitColumns(); }
    // The host outlives the pane. Hides the pane; the list host shows it later.
    void Initialize(Host* host)
    {
        if (host == nullptr)
            VC_FATAL(initialize_name_);
        list_->SetHost(host);
        hide();
    }

    List& ListView() const { return *list_; }

protected:
    // initialize_name: a string literal, "<the pane's class>::Initialize".
    CAreaSoleListPane(const QString& object_name, const char* initialize_name, QWidget* parent)
        : CAreaSoleListPane(new List, object_name, initialize_name, parent)
    {}

private:
    CAreaSoleListPane(List* list, const QString& object_name, const char* initialize_name, QWidget* parent)
        : CAreaListPane(*list, parent), list_(list), initialize_name_(initialize_name)
    {
        setObjectName(object_name);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(list_);
        setFocusProxy(&list_->GetListCtrl());
    }

    List* list_;
    const char* initialize_name_;
};

} // namespace vc::shell
