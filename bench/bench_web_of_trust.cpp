// The web-of-trust diagram over 1,000 users, each signing the keys of the
// five users after it (5,000 edges):
//   fill   FillFromSnapshot, beside the same inserts (users, name index,
//          edges, edges by name, highlights) into std::unordered_maps and
//          std::vectors; the best of 5
//   paint  a full paint of a 1,000 x 1,000 offscreen diagram (grab()), beside
//          a plain QPainter loop drawing the same discs, lines and elided
//          labels into a QImage; the best of 5
// Figures in milliseconds and the ratio to the baseline (goals: fill within
// 2, paint within 1.5).
#include "engine/objects/users/vellumcrest_user_info.h"
#include "support/key_session.h"
#include "support/stopwatch.h"
#include "support/test_users.h"
#include "ui/security/web_of_trust/web_of_trust_diagram.h"
#include "ui/security/web_of_trust/web_of_trust_geometry.h"

#include <QApplication>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

using vc::security::CWebOfTrustDiagram;
using vc::test::Stopwatch;

constexpr int kUsers = 1000;
constexpr int kSignaturesPerUser = 5;
constexpr int kSide = 1000;
constexpr int kRepetitions = 5;

std::string NameOf(int index)
{
    return "user" + std::to_string(index);
}

// Every user signs the five users after it (wrapping), every third signature
// transitive; every seventh user fully trusted.
// The key session must outlive the users: their key sets hold its handles.
std::unique_ptr<vellumcrest_user_info> MakeSnapshot(vc::test::KeySession& keys)
{
    const auto model = vc::test::make_user_with_keys(keys.crypto, "model", "model pass phrase");
    auto snapshot = std::make_unique<vellumcrest_user_info>();
    for (int i = 0; i < kUsers; ++i) {
        auto user = model->clone();
        user->set_username(NameOf(i));
        user->get_key_set(user->get_key_index()).signatures.clear();
        user->trust_path.level = i % 7 == 0 ? kTrustFull : kTrustUntrusted;
        for (int s = 1; s <= kSignaturesPerUser; ++s) {
            auto signature = std::make_unique<vellumcrest_digital_signature>();
            signature->signer_user_name = NameOf((i + kUsers - s) % kUsers);
            signature->key_index = 0;
            signature->kind = s % 3 == 0 ? 2 : 1;
            user->get_key_set(user->get_key_index()).add_signature(std::move(signature));
        }
        snapshot->add(std::move(user));
    }
    return snapshot;
}

struct PlainEdge
{
    std::string first;
    std::string second;
    int number, from, to;
    unsigned flags;
    int offset;
};

// The same work with the standard containers: users, name index, edges,
// edges by name (with the opposite-edge look-up), highlights.
std::size_t PlainFill(const vellumcrest_user_info& snapshot)
{
    std::vector<std::string> users;
    std::unordered_map<std::string, int> index;
    std::vector<PlainEdge> edges;
    std::unordered_map<std::string, std::vector<PlainEdge>> by_name;
    std::unordered_map<int, bool> highlighted;
    for (const auto& user : snapshot.get_users()) {
        const int at = static_cast<int>(users.size());
        users.push_back(user->get_username());
        index.emplace(user->get_username(), at);
        highlighted[at] = user->trust_path.level == kTrustFull;
    }
    for (const auto& user : snapshot.get_users()) {
        const std::string signed_name = user->get_username();
        const int signed_index = index.at(signed_name);
        for (const auto& signature : user->get_key_set(user->get_key_index()).signatures) {
            const auto signer = index.find(signature->signer_user_name);
            if (signer == index.end() || signature->signer_user_name == signed_name)
                continue;
            bool opposite = false;
            for (const PlainEdge& edge : by_name[signed_name])
                opposite = opposite || (edge.from == signed_index && edge.to == signer->second);
            PlainEdge edge{signature->signer_user_name,
                           signed_name,
                           signature->key_index,
                           signer->second,
                           signed_index,
                           signature->kind == 2 ? 2u : 1u,
                           opposite ? 1 : 0};
            edges.push_back(edge);
            by_name[edge.first].push_back(edge);
            by_name[edge.second].push_back(edge);
        }
    }
    return edges.size() + highlighted.size();
}

QFont LabelFont()
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(10);
    return font;
}

// The same drawing with a plain painter: labels, discs, then lines.
void PlainPaint(QImage& image, const CWebOfTrustDiagram& diagram)
{
    QPainter painter(&image);
    painter.fillRect(image.rect(), Qt::white);
    painter.setFont(LabelFont());
    const QFontMetrics metrics(painter.font());
    const vc::security::DiagramRect client{0, 0, image.width(), image.height()};
    const auto circle = vc::security::CircleInClient(client);
    const int count = static_cast<int>(diagram.Users().size());
    std::vector<QPoint> discs;
    for (int i = 0; i < count; ++i) {
        const auto placement = vc::security::PlaceUser(circle, i, count);
        const QString& name = diagram.Users()[static_cast<std::size_t>(i)].name;
        const auto box = vc::security::LabelBox(
            placement, QSize(metrics.horizontalAdvance(name), metrics.height()), client);
        const QRect label(box.left, box.top, box.right - box.left, box.bottom - box.top);
        painter.setPen(Qt::black);
        painter.drawText(label, Qt::AlignLeft | Qt::TextSingleLine,
                         metrics.elidedText(name, Qt::ElideRight, label.width()));
        painter.setBrush(Qt::black);
        painter.drawEllipse(QRect(placement.disc.x() - 6, placement.disc.y() - 6, 12, 12));
        discs.push_back(placement.disc);
    }
    for (const auto& edge : diagram.Edges()) {
        painter.setPen(QPen(CWebOfTrustDiagram::ColourOfUser(edge.from), 1,
                            edge.flags & 1 ? Qt::SolidLine : Qt::DashLine));
        painter.drawLine(discs[static_cast<std::size_t>(edge.from)],
                         discs[static_cast<std::size_t>(edge.to)]);
    }
}

template <class Work> double BestMilliseconds(Work&& work)
{
    double best = 1e30;
    for (int i = 0; i < kRepetitions; ++i) {
        Stopwatch watch;
        work();
        best = std::min(best, watch.milliseconds());
    }
    return best;
}

void Report(const char* name, double ours, double plain, double goal)
{
    std::printf("    %-8s %9.2f ms   baseline %9.2f ms   ratio %.2f (goal %.1f)\n", name, ours, plain,
                ours / plain, goal);
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    vc::test::KeySession keys;
    const auto snapshot = MakeSnapshot(keys);

    CWebOfTrustDiagram diagram;
    diagram.SetLabelFont(LabelFont());
    diagram.resize(kSide, kSide);
    std::size_t kept = 0;
    const double fill = BestMilliseconds([&] { diagram.FillFromSnapshot(*snapshot); });
    const double plain_fill = BestMilliseconds([&] { kept += PlainFill(*snapshot); });

    QImage grabbed;
    const double paint = BestMilliseconds([&] { grabbed = diagram.grab().toImage(); });
    QImage plain_image(kSide, kSide, QImage::Format_RGB32);
    const double plain_paint = BestMilliseconds([&] { PlainPaint(plain_image, diagram); });

    std::printf("web-of-trust diagram, %d users, %zu edges, %d x %d (kept %zu)\n", kUsers,
                diagram.Edges().size(), kSide, kSide, kept);
    Report("fill", fill, plain_fill, 2.0);
    Report("paint", paint, plain_paint, 1.5);
    return 0;
}
