#pragma once
// The tree/list library's concrete list class: everything is in SECListBaseC;
// this is the class that the tree and the application lists derive from, and
// where the handling of mouse, keyboard and painting events is attached.
#include "ui/components/treelist/sec_list_base.h"

class SECListCtrl : public SECListBaseC
{
    Q_OBJECT

public:
    explicit SECListCtrl(QWidget* parent = nullptr);
};
