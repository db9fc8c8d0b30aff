#pragma once
// A drawing of the web of trust: users as small discs on a circle, each
// labelled with its name, and key signatures as 1-pixel lines between them
// in the colour of the user the line starts at, their dash pattern chosen by
// the lowest of flag bits 0 to 4 (solid, dashed, dotted, dash-dot,
// dash-dot-dot). Highlighted users' discs take their own colour, the others
// are black. No mouse interaction.
//
// Every paint lays everything out afresh from the client size into a back
// buffer of the client's size (rebuilt on resize) and copies it in one block;
// the background is never erased on its own. Labels that do not fit are cut
// at the client's outer edge and end in an ellipsis.
//
// Fatal (the program's own bugs): an edge whose flags hold none of bits 0 to
// 4, or one naming a user the diagram does not hold.
#include "engine/foundation/containers/vellumcrest_rehash_map.h"

#include <QFont>
#include <QPixmap>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QPainter;
class vellumcrest_user_info;

namespace vc::security {

class CWebOfTrustDiagram : public QWidget
{
public:
    struct UserInfo
    {
        QString name;
        // The disc's centre in client pixels, written by each paint.
        std::int32_t x = 0;
        std::int32_t y = 0;
    };

    struct Edge
    {
        QString first_name;
        QString second_name;
        std::int32_t number = -1;
        std::uint32_t flags = 0;
        // Indexes of the users the line starts and ends at; from chooses the colour.
        std::int32_t from = -1;
        std::int32_t to = -1;
        // Lines between the same users with different offsets run side by side.
        std::int32_t offset = 0;
    };

    // Flag bits of the edges FillFromSnapshot adds.
    static constexpr std::uint32_t kPlainSignature = 0x01;
    static constexpr std::uint32_t kTransitiveSignature = 0x02;
    static constexpr int kColourCount = 26;

    explicit CWebOfTrustDiagram(QWidget* parent = nullptr);
    ~CWebOfTrustDiagram() override;
    CWebOfTrustDiagram(const CWebOfTrustDiagram&) = delete;
    CWebOfTrustDiagram& operator=(const CWebOfTrustDiagram&) = delete;

    // Adds a user at the next index, or answers the index of one of that name.
    std::int32_t AddUser(const QString& name);
    // A line from the first to the second user (both held; fatal otherwise),
    // listed under both names.
    void AddEdge(const QString& first_name, const QString& second_name, std::int32_t number,
                 std::uint32_t flags, std::int32_t offset);
    void SetHighlighted(std::int32_t user_index, bool highlighted);
    bool IsHighlighted(std::int32_t user_index) const;
    // Back to no users and no edges.
    void Clear();
    // The users in snapshot order, highlighted when fully trusted; one edge
    // per signature by another user on a user's newest key set, from signer
    // to signed user, transitive or plain, offset 1 when the opposite edge
    // is there already. Signers the snapshot does not hold are left out.
    void FillFromSnapshot(const vellumcrest_user_info& snapshot);
    // The labels' font (the widget's font until one is set).
    void SetLabelFont(const QFont& font) { font_ = font; }

    const std::vector<UserInfo>& Users() const { return users_; }
    const std::vector<Edge>& Edges() const { return edges_; }
    // The user's index, or -1.
    std::int32_t IndexOf(const QString& name) const;
    // The edges listed under a user name (null when none).
    const std::vector<Edge>* EdgesOf(const QString& name) const;
    static QColor ColourOfUser(std::int32_t user_index);

    // Paints the whole diagram into the back buffer and copies it to the window.
    void Redraw();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void RebuildBackBuffer();
    void DrawUsers(QPainter& painter);
    void DrawEdges(QPainter& painter);
    void ListEdgeUnder(const std::string& name, const Edge& edge);

    std::vector<UserInfo> users_;
    CRehashMap<std::string, const std::string&, std::int32_t> user_index_;
    std::vector<Edge> edges_;
    // The arrays the map points at, owned here.
    CRehashMap<std::string, const std::string&, std::vector<Edge>*> edges_by_name_;
    std::vector<std::unique_ptr<std::vector<Edge>>> edge_arrays_;
    CRehashMap<std::int32_t, std::int32_t, bool> highlighted_;
    std::optional<QFont> font_;
    QPixmap back_buffer_;
};

} // namespace vc::security
