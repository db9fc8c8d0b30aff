#pragma once
// The line in which the user types a store path. Characters that cannot be
// part of a folder name are refused, typed or pasted. Every change selects
// the path in the bound tree; the updating flag keeps the edit and the tree
// from echoing each other's changes.
#include <QLineEdit>

class CVellumPathTreeCtrl;

class CVellumPathEditCtrl : public QLineEdit
{
    Q_OBJECT

public:
    explicit CVellumPathEditCtrl(QWidget* parent = nullptr);

    CVellumPathTreeCtrl* Tree() const { return tree_; }
    void BindTree(CVellumPathTreeCtrl* tree) { tree_ = tree; }
    bool IsUpdating() const { return updating_; }
    void SetUpdating(bool updating) { updating_ = updating; }

private:
    void OnTextChanged(const QString& text);

    CVellumPathTreeCtrl* tree_ = nullptr;
    bool updating_ = false;
};
