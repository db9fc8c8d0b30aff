// The list control with 20,000 rows of eight columns (text, subject, date,
// time-if-today, size, image, progress, integer), beside a QStandardItemModel
// holding the same values (numbers as numbers) under a plain QTreeView:
//   fill     InitRows, user data, every cell, Redisplay (which sorts by the
//            name); the plain model: setItem for every cell
//   sort     by name, by subject, by date, each from the order the previous
//            sort left (the plain model's subject order is the plain text:
//            it knows no "re:"/"fwd:" rule)
//   change   one subject changed in the sorted subject column, re-sorted at
//            Redisplay; the plain model: setText and sort() again
//   lookups  100,000 FindRow (the first one builds the map)
// Figures in milliseconds, the best of three; the resident memory each model
// added and the peak of the process. Both views stay hidden (offscreen).
#include "support/stopwatch.h"
#include "ui/components/list/vellum_list_ctrl.h"

#include <QApplication>
#include <QStandardItemModel>
#include <QTreeView>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace {

using vc::test::Stopwatch;

// Sizes shared by both measurements. main makes one set of kRows rows and passes it to MeasureList
// and then MeasurePlain, so both models hold the same values; each builds a fresh model per
// repetition and returns a Figures that main prints side by side. kColumns must agree with the
// arrays in Columns and with the column numbers written out in Fill and FillPlain.
constexpr int kRows = 20000;
constexpr int kColumns = 8;
constexpr int kRepetitions = 3;
constexpr int kLookups = 100000;

struct RowValues
{
    std::uint64_t id;
    std::string name;
    std::string subject;
    std::int64_t date;
    std::int64_t today;
    std::int64_t size;
    std::int32_t image;
    float progress;
    std::int64_t integer;
};

// A fixed starting state makes every MakeRows call in the same build yield the same rows, so
// figures from separate runs can be compared.
class Random
{
public:
    std::uint64_t Next()
    {
        state_ = state_ * 6364136223846793005ull + 1442695040888963407ull;
        // The low bits of a generator modulo a power of two repeat after short periods, so they
        // are dropped. The result stays below 2^47, which bounds the span Between can cover.
        return state_ >> 17;
    }
    // Half-open range: Between(0, 4) gives 0 to 3. high must be greater than low, since equal
    // bounds would divide by zero.
    std::int64_t Between(std::int64_t low, std::int64_t high)
    {
        return low + static_cast<std::int64_t>(Next() % static_cast<std::uint64_t>(high - low));
    }

private:
    std::uint64_t state_ = 0x5eed;
};

std::vector<RowValues> MakeRows()
{
    // Two of the six entries are empty, so about a third of the subjects carry no prefix. The
    // others vary in case, spacing and nesting to exercise the subject column's prefix rule.
    static const char* const kPrefixes[] = {"", "", "Re: ", "RE:", "Fwd: ", "fwd:Re: "};
    static const char* const kWords[] = {"budget",  "Plan",  "review",   "Quartal", "\xC3\xA9tude",
                                         "minutes", "Draft", "contract", "offer",   "Zebra"};
    Random random;
    std::vector<RowValues> rows;
    for (int i = 0; i < kRows; ++i) {
        RowValues row;
        // Each id is at least 2^32, so it does not fit in 32 bits. Uniqueness is not enforced; the
        // lookup loop only asks whether an id is found, not in which row.
        row.id = 0x100000000ull + random.Next() % 0xFFFFFFFFull;
        row.name = std::string(kWords[random.Next() % 10]) + " " + std::to_string(random.Between(0, 100000)) +
                   ".docx";
        row.subject = std::string(kPrefixes[random.Next() % 6]) + kWords[random.Next() % 10] + " " +
                      kWords[random.Next() % 10];
        row.date = random.Between(1577836800, 1798761600);
        row.today = random.Between(1577836800, 1798761600);
        row.size = random.Between(0, 1ll << 32);
        row.image = static_cast<std::int32_t>(random.Between(0, 4));
        // Steps of a thousandth from 0.0 to 0.999; 1.0 is not reached.
        row.progress = static_cast<float>(random.Between(0, 1000)) / 1000.0f;
        row.integer = random.Between(-1000000, 1000000);
        rows.push_back(std::move(row));
    }
    return rows;
}

// Takes the second number of statm, the resident pages, and scales it by the page size: 25600
// pages of 4096 bytes give 100 MiB. If the file can't be opened or parsed the result is 0.
double ResidentMiB()
{
    long pages = 0;
    long resident = 0;
    if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(statm);
    }
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// ru_maxrss is in KiB on Linux, hence the single division. It is a high-water mark that does not
// fall when memory is freed.
double PeakMiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

std::vector<ListColumnDesc> Columns()
{
    const std::int32_t types[kColumns] = {ColumnText, ColumnSubject, ColumnDateTime, ColumnTimeIfToday,
                                          ColumnSize, ColumnImage,   ColumnProgress, ColumnInteger};
    const char* const titles[kColumns] = {"Name", "Subject", "Date",     "Modified",
                                          "Size", "",        "Progress", "Number"};
    std::vector<ListColumnDesc> columns;
    for (int i = 0; i < kColumns; ++i) {
        ListColumnDesc desc;
        desc.type = types[i];
        desc.title = titles[i];
        desc.width = 90;
        // Lets the Redisplay after the single SetText in MeasureList sort again; the "change"
        // figure depends on it.
        desc.resort_on_change = true;
        columns.push_back(desc);
    }
    return columns;
}

void Fill(CVellumListCtrl& list, const std::vector<RowValues>& rows)
{
    // The rows have to exist before user data and cells are written to them by index.
    list.InitRows(kRows);
    for (int row = 0; row < kRows; ++row)
        list.SetRowUserData(row, rows[static_cast<std::size_t>(row)].id);
    for (int row = 0; row < kRows; ++row) {
        const RowValues& values = rows[static_cast<std::size_t>(row)];
        list.SetText(row, 0, values.name);
        list.SetText(row, 1, values.subject);
        list.SetDate(row, 2, values.date);
        list.SetDate(row, 3, values.today);
        list.SetSize(row, 4, values.size);
        list.SetImage(row, 5, values.image);
        list.SetProgress(row, 6, values.progress, -1.0);
        list.SetInteger(row, 7, values.integer);
    }
    list.Redisplay();
}

void FillPlain(QStandardItemModel& model, const std::vector<RowValues>& rows)
{
    model.clear();
    model.setRowCount(kRows);
    model.setColumnCount(kColumns);
    for (int row = 0; row < kRows; ++row) {
        const RowValues& values = rows[static_cast<std::size_t>(row)];
        model.setItem(row, 0, new QStandardItem(QString::fromStdString(values.name)));
        model.setItem(row, 1, new QStandardItem(QString::fromStdString(values.subject)));
        // Columns 2 to 7 in order, so column 2 reads numbers[0] and column 7 reads numbers[5].
        // Stored as text, 100 would sort before 20.
        const QVariant numbers[] = {
            QVariant::fromValue<qint64>(values.date),       QVariant::fromValue<qint64>(values.today),
            QVariant::fromValue<qint64>(values.size),       QVariant(values.image),
            QVariant(static_cast<double>(values.progress)), QVariant::fromValue<qint64>(values.integer)};
        for (int column = 2; column < kColumns; ++column) {
            auto* item = new QStandardItem;
            item->setData(numbers[column - 2], Qt::DisplayRole);
            // The model takes ownership of the item, so nothing here deletes it.
            model.setItem(row, column, item);
        }
    }
}

// Times start at a huge value because Keep retains the smallest; memory starts at 0 because the
// largest growth is retained.
struct Figures
{
    double fill = 1e9;
    double sort_name = 1e9;
    double sort_subject = 1e9;
    double sort_date = 1e9;
    double change = 1e9;
    double memory = 0;
};

void Keep(double& best, double milliseconds)
{
    best = std::min(best, milliseconds);
}

// lookups_ms must point to a value already set high, as Keep only ever lowers it.
Figures MeasureList(const std::vector<RowValues>& rows, double* lookups_ms)
{
    Figures figures;
    const std::vector<ListColumnDesc> columns = Columns();
    for (int repetition = 0; repetition < kRepetitions; ++repetition) {
        const double resident_before = ResidentMiB();
        CVellumListCtrl list;
        list.InitColumns(kColumns, 0, columns.data(), 0, true);
        Stopwatch watch;
        Fill(list, rows);
        Keep(figures.fill, watch.milliseconds());
        // The maximum is kept because later repetitions can reuse pages freed by earlier ones and
        // so show less growth.
        figures.memory = std::max(figures.memory, ResidentMiB() - resident_before);

        // Untimed: Fill leaves the rows in name order, and sorting by name again from there would
        // measure sorted input.
        list.SortAndDisplay(2, true);
        watch.restart();
        list.SortAndDisplay(0, true);
        Keep(figures.sort_name, watch.milliseconds());
        watch.restart();
        list.SortAndDisplay(1, true);
        Keep(figures.sort_subject, watch.milliseconds());
        watch.restart();
        list.SortAndDisplay(2, true);
        Keep(figures.sort_date, watch.milliseconds());

        // Untimed return to subject order, so that the timed part holds just the edit and its
        // re-sort.
        list.SortAndDisplay(1, true);
        watch.restart();
        list.SetText(kRows / 2, 1, "Re: aardvark " + std::to_string(repetition));
        list.Redisplay();
        Keep(figures.change, watch.milliseconds());

        watch.restart();
        long found = 0;
        // 100,000 lookups over 20,000 rows visit each id five times. Counting the hits also uses
        // each result, and a miss is reported on stderr without stopping the run.
        for (int i = 0; i < kLookups; ++i)
            found += list.FindRow(rows[static_cast<std::size_t>(i % kRows)].id) >= 0;
        Keep(*lookups_ms, watch.milliseconds());
        if (found != kLookups)
            std::fprintf(stderr, "FindRow missed %ld rows\n", kLookups - found);
    }
    return figures;
}

Figures MeasurePlain(const std::vector<RowValues>& rows)
{
    Figures figures;
    for (int repetition = 0; repetition < kRepetitions; ++repetition) {
        const double resident_before = ResidentMiB();
        QTreeView view;
        // Declared after the view, so it is destroyed first; setModel does not give the view
        // ownership.
        QStandardItemModel model;
        view.setModel(&model);
        Stopwatch watch;
        FillPlain(model, rows);
        // Timed with the fill because the list's Fill also ends with a sort by name.
        model.sort(0);
        Keep(figures.fill, watch.milliseconds());
        figures.memory = std::max(figures.memory, ResidentMiB() - resident_before);

        model.sort(2);
        watch.restart();
        model.sort(0);
        Keep(figures.sort_name, watch.milliseconds());
        watch.restart();
        model.sort(1);
        Keep(figures.sort_subject, watch.milliseconds());
        watch.restart();
        model.sort(2);
        Keep(figures.sort_date, watch.milliseconds());

        model.sort(1);
        watch.restart();
        // sort() moves the items, so this is the row now in the middle of the subject order, not
        // rows[10000]. FillPlain set every cell, so the item is not null.
        model.item(kRows / 2, 1)
            ->setText(QString::fromStdString("Re: aardvark " + std::to_string(repetition)));
        model.sort(1);
        Keep(figures.change, watch.milliseconds());
    }
    return figures;
}

// A ratio below 1 means the list control was faster: 50 ms against 100 ms prints 0.50. A zero
// plain time prints 0.00 instead of dividing.
void PrintLine(const char* name, double ours, double plain)
{
    std::printf("    %-34s %9.2f ms   plain model %9.2f ms   ratio %.2f\n", name, ours, plain,
                plain > 0 ? ours / plain : 0.0);
}

} // namespace

int main(int argc, char** argv)
{
    // Must precede QApplication, which picks its platform plugin when constructed. A value already
    // set in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const std::vector<RowValues> rows = MakeRows();

    std::printf("list control, %d rows x %d columns (best of %d)\n", kRows, kColumns, kRepetitions);
    double lookups_ms = 1e9;
    const Figures list = MeasureList(rows, &lookups_ms);
    // Read before MeasurePlain runs, because the peak never drops; the figure printed at the end
    // covers both measurements.
    const double peak_after_list = PeakMiB();
    const Figures plain = MeasurePlain(rows);

    PrintLine("fill (cells, Redisplay, first sort)", list.fill, plain.fill);
    PrintLine("sort by name", list.sort_name, plain.sort_name);
    PrintLine("sort by subject", list.sort_subject, plain.sort_subject);
    PrintLine("sort by date", list.sort_date, plain.sort_date);
    PrintLine("one subject changed, re-sorted", list.change, plain.change);
    // Milliseconds become seconds for the rate: 20 ms for 100,000 lookups prints 5000000 per
    // second.
    std::printf("    %-34s %9.2f ms   (%.0f per second)\n", "100,000 FindRow", lookups_ms,
                kLookups / (lookups_ms / 1000.0));
    std::printf("    resident memory added by the rows: list %.1f MiB, plain model %.1f MiB\n", list.memory,
                plain.memory);
    std::printf("    peak memory: %.1f MiB after the list runs, %.1f MiB at the end\n", peak_after_list,
                PeakMiB());
    return 0;
}
