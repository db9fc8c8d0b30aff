/*
 * Construction passes the parent widget on to SECTreeBaseC, and destruction adds nothing.
 */
#include "ui/components/treelist/sec_tree_ctrl.h"

SECTreeCtrl::SECTreeCtrl(QWidget* parent) : SECTreeBaseC(parent) {}

SECTreeCtrl::~SECTreeCtrl() = default;
