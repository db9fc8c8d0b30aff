#pragma once
// A small folder tree in a temporary folder for the backup folder tree:
//
//   top/                       the tree's "Computer" root
//     outside/inner/deep.txt
//     home/                    the tree's home root
//       A/B/c1.txt c2.txt c3.txt
//       A/f.txt
//       Data/y.txt
//       Data2/x.txt z.txt
//       g.txt  .hidden
//       link -> ../outside
//
// Paths in the tests are relative to top ("home/A/f.txt").
#include "support/ui/wait_until.h"
#include "ui/components/shell_tree/shell_tree_ctrl.h"
#include "ui/components/shell_tree/shell_tree_model.h"
#include "ui/components/shell_tree/shell_tree_node.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

struct ShellTreeTest : ::testing::Test
{
    QTemporaryDir top;
    std::unique_ptr<CShellTreeCtrl> tree;

    void SetUp() override
    {
        ASSERT_TRUE(top.isValid());
        for (const char* folder : {"outside/inner", "home/A/B", "home/Data", "home/Data2"})
            ASSERT_TRUE(QDir(top.path()).mkpath(folder));
        for (const char* file : {"outside/inner/deep.txt", "home/A/B/c1.txt", "home/A/B/c2.txt",
                                 "home/A/B/c3.txt", "home/A/f.txt", "home/Data/y.txt", "home/Data2/x.txt",
                                 "home/Data2/z.txt", "home/g.txt", "home/.hidden"})
            MakeFile(file);
        ASSERT_TRUE(QFile::link(Path("outside"), Path("home/link")));
        tree = NewTree();
    }

    std::unique_ptr<CShellTreeCtrl> NewTree() const
    {
        auto made = std::make_unique<CShellTreeCtrl>();
        made->InitRoot(Path("home"), top.path());
        return made;
    }

    void MakeFile(const QString& relative) const
    {
        QFile file(Path(relative));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("x");
    }

    QString Path(const QString& relative) const
    {
        return relative.isEmpty() ? top.path() : top.path() + "/" + relative;
    }

    QStringList Paths(const QStringList& relatives) const
    {
        QStringList paths;
        for (const QString& relative : relatives)
            paths.append(Path(relative));
        return paths;
    }

    // Items under the home root unless the path leaves it.
    QModelIndex Item(const QString& relative, CShellTreeCtrl* in = nullptr) const
    {
        CShellTreeCtrl& view = in != nullptr ? *in : *tree;
        const bool below_home = relative == "home" || relative.startsWith("home/");
        return view.FindItem(below_home ? CShellTreeCtrl::kHomeRoot : CShellTreeCtrl::kComputerRoot,
                             Path(relative));
    }

    int State(const QString& relative, CShellTreeCtrl* in = nullptr) const
    {
        return (in != nullptr ? in : tree.get())->CheckState(Item(relative, in));
    }

    // Expands the folder and waits until the file-system model has listed it.
    void ExpandListed(const QString& relative, CShellTreeCtrl* in = nullptr) const
    {
        CShellTreeCtrl& view = in != nullptr ? *in : *tree;
        const QModelIndex item = Item(relative, in);
        ASSERT_TRUE(item.isValid()) << relative.toStdString();
        view.expand(item);
        ASSERT_TRUE(vc::test::WaitUntil([&] { return view.IsListed(item); })) << relative.toStdString();
    }

    void Toggle(const QString& relative)
    {
        const QModelIndex item = Item(relative);
        ASSERT_TRUE(item.isValid()) << relative.toStdString();
        tree->ToggleItemCheckbox(item);
    }
};
