/*
 * Constructs the concrete list by handing its parent widget to SECListBaseC.
 */
#include "ui/components/treelist/sec_list_ctrl.h"

SECListCtrl::SECListCtrl(QWidget* parent) : SECListBaseC(parent) {}
