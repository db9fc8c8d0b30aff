/*
 * Draws users as discs around a circle and key signatures as lines between them. Users must be
 * added before the edges that name them, since an edge stores positions in the user list;
 * FillFromSnapshot does this in two passes. Painting goes to a back buffer that is then copied to
 * the window, and the discs are drawn before the lines because that step records the centres the
 * lines join. A user's position in the list also decides its place on the circle and its colour.
 */
#include "ui/security/web_of_trust/web_of_trust_diagram.h"

#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "engine/objects/users/vellumcrest_user.h"
#include "engine/objects/users/vellumcrest_user_info.h"
#include "ui/security/web_of_trust/web_of_trust_geometry.h"

#include <QFontMetrics>
#include <QPainter>

namespace vc::security {

namespace {

constexpr std::uint32_t kDiagramHashBuckets = 17;
constexpr int kDiscRadius = 6;

constexpr QRgb kDiagramColours[CWebOfTrustDiagram::kColourCount] = {
    qRgb(0, 64, 128),    qRgb(64, 0, 255),   qRgb(128, 64, 0),    qRgb(192, 192, 192), qRgb(255, 0, 0),
    qRgb(255, 255, 0),   qRgb(0, 255, 0),    qRgb(0, 255, 255),   qRgb(255, 0, 255),   qRgb(128, 128, 255),
    qRgb(255, 0, 128),   qRgb(255, 128, 64), qRgb(128, 128, 128), qRgb(128, 0, 0),     qRgb(128, 128, 0),
    qRgb(0, 128, 0),     qRgb(0, 128, 128),  qRgb(0, 0, 128),     qRgb(128, 0, 128),   qRgb(0, 64, 64),
    qRgb(0, 128, 255),   qRgb(128, 128, 64), qRgb(0, 0, 255),     qRgb(255, 255, 128), qRgb(0, 255, 128),
    qRgb(128, 255, 255),
};

Qt::PenStyle PenStyleOf(std::uint32_t flags)
{
    constexpr Qt::PenStyle kStyles[] = {Qt::SolidLine, Qt::DashLine, Qt::DotLine, Qt::DashDotLine,
                                        Qt::DashDotDotLine};
    // The lowest set bit wins: flags 6 has bits 1 and 2 set and gives the dashed line. With none
    // of the five lowest bits set there is no pen, which is fatal.
    for (int bit = 0; bit < 5; ++bit)
        if ((flags & (1u << bit)) != 0)
            return kStyles[bit];
    VC_FATAL_TEXT("CWebOfTrustDiagram::Redraw", "an edge without a pen");
}

std::string DiagramKey(const QString& name)
{
    // UTF-8. FillFromSnapshot also looks up the snapshot's own strings, so a name turned into a
    // QString and back must keep its bytes, as valid UTF-8 does.
    return name.toStdString();
}

} // namespace

CWebOfTrustDiagram::CWebOfTrustDiagram(QWidget* parent)
    : QWidget(parent), user_index_(kDiagramHashBuckets), edges_by_name_(kDiagramHashBuckets),
      highlighted_(kDiagramHashBuckets)
{
    // Tells Qt not to erase the widget before painting, which avoids flicker. It requires Redraw
    // to cover the whole area, hence a buffer of the widget's size.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

CWebOfTrustDiagram::~CWebOfTrustDiagram() = default;

std::int32_t CWebOfTrustDiagram::AddUser(const QString& name)
{
    const std::string key = DiagramKey(name);
    // A name added again gets its first position back, so it does not appear as a second disc.
    if (const std::int32_t* found = user_index_.PLookup(key))
        return *found;
    const auto index = static_cast<std::int32_t>(users_.size());
    users_.push_back({name, 0, 0});
    user_index_.SetAt(key, index);
    return index;
}

void CWebOfTrustDiagram::AddEdge(const QString& first_name, const QString& second_name, std::int32_t number,
                                 std::uint32_t flags, std::int32_t offset)
{
    const std::string first = DiagramKey(first_name);
    const std::string second = DiagramKey(second_name);
    const std::int32_t* from = user_index_.PLookup(first);
    const std::int32_t* to = user_index_.PLookup(second);
    if (from == nullptr || to == nullptr)
        VC_FATAL_TEXT("CWebOfTrustDiagram::AddEdge", "an edge names a user the diagram does not hold");
    Edge edge;
    edge.first_name = first_name;
    edge.second_name = second_name;
    edge.number = number;
    edge.flags = flags;
    edge.from = *from;
    edge.to = *to;
    edge.offset = offset;
    edges_.push_back(edge);
    ListEdgeUnder(first, edge);
    // An edge from a user to itself is listed once, or EdgesOf would return it twice.
    if (second != first)
        ListEdgeUnder(second, edge);
}

void CWebOfTrustDiagram::ListEdgeUnder(const std::string& name, const Edge& edge)
{
    std::vector<Edge>* array = nullptr;
    if (!edges_by_name_.Lookup(name, array)) {
        // The map holds plain pointers while edge_arrays_ owns the lists. The unique_ptr keeps
        // each list at its address when edge_arrays_ grows. The lists hold copies, so changing an
        // edge in edges_ does not change them.
        edge_arrays_.push_back(std::make_unique<std::vector<Edge>>());
        array = edge_arrays_.back().get();
        edges_by_name_.SetAt(name, array);
    }
    array->push_back(edge);
}

void CWebOfTrustDiagram::SetHighlighted(std::int32_t user_index, bool highlighted)
{
    highlighted_.SetAt(user_index, highlighted);
}

bool CWebOfTrustDiagram::IsHighlighted(std::int32_t user_index) const
{
    bool highlighted = false;
    // A user that was never marked is not in the map and counts as not highlighted.
    return highlighted_.Lookup(user_index, highlighted) && highlighted;
}

void CWebOfTrustDiagram::Clear()
{
    users_.clear();
    user_index_.RemoveAll();
    edges_.clear();
    // The map is emptied before the lists it points into are freed, so it holds no dangling
    // pointers.
    edges_by_name_.RemoveAll();
    edge_arrays_.clear();
    highlighted_.RemoveAll();
}

std::int32_t CWebOfTrustDiagram::IndexOf(const QString& name) const
{
    std::int32_t index = -1;
    return user_index_.Lookup(DiagramKey(name), index) ? index : -1;
}

const std::vector<CWebOfTrustDiagram::Edge>* CWebOfTrustDiagram::EdgesOf(const QString& name) const
{
    std::vector<Edge>* array = nullptr;
    // Null for an unknown name and for a user without edges. The list remains the diagram's, and
    // Clear or FillFromSnapshot makes the pointer invalid.
    return edges_by_name_.Lookup(DiagramKey(name), array) ? array : nullptr;
}

QColor CWebOfTrustDiagram::ColourOfUser(std::int32_t user_index)
{
    // Colours repeat once they run out: user kColourCount gets the colour of user 0. The index
    // must not be negative.
    return QColor::fromRgb(kDiagramColours[user_index % kColourCount]);
}

void CWebOfTrustDiagram::FillFromSnapshot(const vellumcrest_user_info& snapshot)
{
    Clear();
    // All users go in first, so that the second pass also finds a signer who comes later in the
    // snapshot.
    for (const auto& user : snapshot.get_users()) {
        const std::int32_t index = AddUser(QString::fromStdString(user->get_username()));
        SetHighlighted(index, user->trust_path.level == kTrustFull);
    }
    for (const auto& user : snapshot.get_users()) {
        if (!user->has_key_sets())
            continue;
        const std::string signed_key = user->get_username();
        const QString signed_name = QString::fromStdString(signed_key);
        // Dereferenced without a check because the first pass has entered this name.
        const std::int32_t signed_index = *user_index_.PLookup(signed_key);
        // Signatures are taken from the key set at the user's current key index; those on other
        // key sets are not drawn.
        const vellumcrest_key_set& newest = user->get_key_set(user->get_key_index());
        for (const auto& signature : newest.signatures) {
            // A self-signature links nobody; a signer outside the snapshot has no disc.
            const std::int32_t* signer_index = user_index_.PLookup(signature->signer_user_name);
            if (signature->signer_user_name == signed_key || signer_index == nullptr)
                continue;
            // Edges run from signer to signed user. If A and B signed each other and A comes
            // first, B to A is added with offset 0; on B's turn that edge is found under B, and A
            // to B gets offset 1, so the two lines can be drawn apart.
            bool opposite = false;
            std::vector<Edge>* listed = nullptr;
            if (edges_by_name_.Lookup(signed_key, listed))
                for (const Edge& edge : *listed)
                    opposite = opposite || (edge.from == signed_index && edge.to == *signer_index);
            const std::uint32_t flags = signature->kind == vellumcrest_user::kTransitiveKeySignature
                                            ? kTransitiveSignature
                                            : kPlainSignature;
            AddEdge(QString::fromStdString(signature->signer_user_name), signed_name, signature->key_index,
                    flags, opposite ? 1 : 0);
        }
    }
    update();
}

void CWebOfTrustDiagram::RebuildBackBuffer()
{
    // The new pixmap's content is undefined until Redraw fills it.
    back_buffer_ = QPixmap(size());
}

void CWebOfTrustDiagram::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    RebuildBackBuffer();
    update();
}

void CWebOfTrustDiagram::paintEvent(QPaintEvent* /*event*/)
{
    Redraw();
}

void CWebOfTrustDiagram::Redraw()
{
    if (back_buffer_.isNull() || back_buffer_.size() != size())
        RebuildBackBuffer();
    // A widget without area gives a null pixmap, on which no painter can work.
    if (back_buffer_.isNull())
        return;
    {
        // The block ends this painter before the buffer is copied to the window.
        QPainter painter(&back_buffer_);
        painter.fillRect(rect(), Qt::white);
        painter.setBackgroundMode(Qt::TransparentMode);
        painter.setFont(font_ ? *font_ : font());
        DrawUsers(painter);
        DrawEdges(painter);
    }
    QPainter window(this);
    window.drawPixmap(0, 0, back_buffer_);
}

void CWebOfTrustDiagram::DrawUsers(QPainter& painter)
{
    const DiagramRect client{0, 0, width(), height()};
    const DiagramCircle circle = CircleInClient(client);
    const QFontMetrics metrics(painter.font());
    const auto count = static_cast<int>(users_.size());
    for (int index = 0; index < count; ++index) {
        UserInfo& user = users_[static_cast<std::size_t>(index)];
        const UserPlacement placement = PlaceUser(circle, index, count);
        const QSize extent(metrics.horizontalAdvance(user.name), metrics.height());
        const DiagramRect box = LabelBox(placement, extent, client);
        const bool right_side = placement.quadrant == 1 || placement.quadrant == 4;
        const QRect label(box.left, box.top, box.right - box.left, box.bottom - box.top);
        painter.setPen(Qt::black);
        // A name wider than its box is cut with an ellipsis; std::max keeps the width given to
        // elidedText from going negative.
        painter.drawText(label,
                         (right_side ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignTop | Qt::TextSingleLine,
                         metrics.elidedText(user.name, Qt::ElideRight, std::max(0, label.width())));

        const QColor colour = IsHighlighted(index) ? ColourOfUser(index) : QColor(Qt::black);
        painter.setPen(QPen(colour, 1, Qt::SolidLine));
        painter.setBrush(colour);
        // A centre of (100, 50) gives a square from (94, 44), 12 wide and high.
        painter.drawEllipse(QRect(placement.disc.x() - kDiscRadius, placement.disc.y() - kDiscRadius,
                                  2 * kDiscRadius, 2 * kDiscRadius));
        // Recorded at every paint, since a resize moves the discs; DrawEdges reads these centres.
        user.x = placement.disc.x();
        user.y = placement.disc.y();
    }
    painter.setBrush(Qt::NoBrush);
}

void CWebOfTrustDiagram::DrawEdges(QPainter& painter)
{
    const auto count = static_cast<std::int32_t>(users_.size());
    for (const Edge& edge : edges_) {
        const Qt::PenStyle style = PenStyleOf(edge.flags);
        // Tested before the casts below, which would turn a negative position into a huge index.
        if (edge.from < 0 || edge.from >= count || edge.to < 0 || edge.to >= count)
            VC_FATAL_TEXT("CWebOfTrustDiagram::Redraw", "an edge names a user the diagram does not hold");
        const UserInfo& from_user = users_[static_cast<std::size_t>(edge.from)];
        const UserInfo& to_user = users_[static_cast<std::size_t>(edge.to)];
        QPoint from(from_user.x, from_user.y);
        QPoint to(to_user.x, to_user.y);
        // Shifts local copies, leaving the stored centres unchanged for the other edges.
        ShiftEdge(edge.offset, from, to);
        // The line takes the signer's colour even where the signer's own disc is black for want of
        // a highlight.
        painter.setPen(QPen(ColourOfUser(edge.from), 1, style));
        painter.drawLine(from, to);
    }
}

} // namespace vc::security
