#pragma once
// The tree/list library's concrete tree class: everything is in SECTreeBaseC;
// application trees (the users tree, the notes tree) derive from this one.
#include "ui/components/treelist/sec_tree_base.h"

class SECTreeCtrl : public SECTreeBaseC
{
    Q_OBJECT

public:
    explicit SECTreeCtrl(QWidget* parent = nullptr);
    ~SECTreeCtrl() override;
};
