// TreeNode and TreeView: a tree shown as a list. Every node is a list item
// of its tree view, placed after its parent's earlier descendants and
// indented by its depth; a collapsed node makes its whole subtree report
// itself invisible, so the list's layout and keys skip it while the nodes'
// own flags stay set.
//
// A node's parent node is the node it hangs under (its depth, indent and
// visibility follow it, and its removal takes the subtree along), while as
// a control every listed node is an item of the tree view, which lays it
// out, paints it and hit-tests it in its own scrolled coordinates.
//
// The tree view owns its root node (never shown; the top nodes are its
// children) and, as a list, every listed node. A node owns only the child
// nodes linked to it before it is in a tree view (a skin nests them: a
// TreeNode element inside a TreeNode); they go to the list with it. UI
// thread only.
#ifndef UI_CONTROLS_TREE_VIEW_H_
#define UI_CONTROLS_TREE_VIEW_H_

#include <memory>
#include <vector>

#include "ui/controls/list_box.h"

namespace ui {

class TreeView;

class TreeNode : public ListContainerElement {
 public:
  TreeNode() = default;
  ~TreeNode() override;

  bool IsExpanded() const { return expanded_; }
  // Shows or hides the subtree and lays the tree out again.
  void SetExpand(bool expanded);
  TreeView* GetTreeView() const { return tree_view_; }
  void SetTreeView(TreeView* tree_view) { tree_view_ = tree_view; }
  // Null for a top node.
  TreeNode* GetParentNode() const { return parent_node_; }
  const std::vector<TreeNode*>& GetChildNodes() const { return child_nodes_; }
  // 0 for a top node.
  int GetDepth() const;
  // Links the node (with the subtree it already has) as the last child and,
  // when this node is in a tree view, adds it to the list after this node's
  // descendants; else this node holds it until it is added itself. False
  // for null, and for this node or a node that is linked already (held
  // elsewhere: left to its holder).
  bool AddChildNode(std::unique_ptr<TreeNode> child);
  // Unlinks the child and deletes it with its descendants (through the list
  // when they are in one). False when it is not a child of this node.
  // Removing a node from the tree view directly does the same.
  bool RemoveChildNode(TreeNode* child);
  // A TreeNode is linked as a child node (AddChildNode); other controls are
  // the node's own content.
  bool Add(std::unique_ptr<Control> control) override;
  // A click listener for nodes: expands or collapses the sender.
  virtual bool OnClickItem(EventArgs* args);

  bool IsVisible() const override;
  void SetInnerVisible(bool visible) override;

 private:
  friend class TreeView;
  // The last node of this node's subtree in list order (itself when it has
  // no children).
  TreeNode* LastDescendant();
  // Adds the subtree of child to the list from index on; answers the next
  // free index.
  int InsertSubtree(std::unique_ptr<TreeNode> child, int index);

  bool expanded_ = true;
  TreeView* tree_view_ = nullptr;
  TreeNode* parent_node_ = nullptr;
  std::vector<TreeNode*> child_nodes_;
  // The child nodes, while this node is in no tree view (in one, the list
  // holds them).
  std::vector<std::unique_ptr<TreeNode>> held_nodes_;
};

class TreeView : public ListBox {
 public:
  TreeView();
  ~TreeView() override;

  // Top nodes are added to the root node.
  TreeNode* GetRootNode() const { return root_.get(); }
  int GetIndent() const { return indent_; }
  void SetIndent(int indent) { indent_ = indent; }

  // A TreeNode not yet linked becomes the last top node with its subtree;
  // other controls are plain items.
  bool Add(std::unique_ptr<Control> control) override;
  void SetWindow(Window* window) override { ListBox::SetWindow(window); }
  void SetWindow(Window* window, Box* parent, bool init) override;
  void SetAttribute(const std::wstring& name, const std::wstring& value) override;
  bool RemoveAt(int index) override;
  void RemoveAll() override;

 private:
  int indent_ = 0;
  std::unique_ptr<TreeNode> root_;
};

}  // namespace ui

#endif  // UI_CONTROLS_TREE_VIEW_H_
