/*
 * Answers a plot's queries from the history file, either as raw points or summed up per pixel
 * column. Each public query first goes through Open, which readies a checked reader and a look-up
 * connection once and keeps them. ColumnsBetween finds the sensor's row id, cuts the range into
 * columns, has one or more Parts fill neighbouring runs of them on threads, then joins and walks
 * the columns in time order to choose the points to draw. The queries are const but change the
 * kept connections, parts and last error without a lock, so calls on one object must not overlap.
 */
#include "history/history_series.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <thread>

namespace {

// A column's rows summed up in one pass of the sensor's time index. A reading is good when its
// status is 0 and it has a value, as the points say.
constexpr const char* kColumnSql =
    "SELECT count(*), count(*) FILTER (WHERE status != 0 OR value IS NULL), min(value) FILTER "
    "(WHERE status = 0), max(value) FILTER (WHERE status = 0), avg(value) FILTER (WHERE status = "
    "0), min(time_ms) FILTER (WHERE status = 0 AND value IS NOT NULL), max(time_ms) FILTER (WHERE "
    "status = 0 AND value IS NOT NULL) FROM readings WHERE sensor = ?1 AND time_ms >= ?2 AND "
    "time_ms < ?3";
// A column's points, as HistoryReader::ForEachPoint reads them.
constexpr const char* kPointsSql =
    "SELECT time_ms, status, value FROM readings WHERE sensor = ?1 AND time_ms >= ?2 AND "
    "time_ms < ?3 ORDER BY time_ms, id";
// At most this many parts of a range are read at once; a part has at least kColumnsPerPart.
constexpr unsigned kMostParts = 4;
// Under 200 columns the division by this gives one part, so the whole range is read on the calling
// thread.
constexpr int kColumnsPerPart = 100;

// A column as summed up, before its points are chosen.
struct ColumnSum {
    SeriesColumn column;
    // Both times are set only when the column has a good reading; otherwise they stay 0 and mean
    // nothing.
    std::int64_t firstGoodMs = 0;
    std::int64_t lastGoodMs = 0;
};

// The lowest and highest point of a column without failures. Their times within the column are
// not kept: they are drawn at its first and last good reading, the one nearer the line's last
// value first, which draws the same band a pixel wide.
void AddExtremes(SeriesColumn& column, std::int64_t firstMs, std::int64_t lastMs,
                 const std::optional<SeriesPoint>& before) {
    const RangeFigures& figures = column.figures;
    // A flat column, or one with a single reading, needs one point; a second would repeat the same
    // value.
    if (figures.min == figures.max) {
        column.points.push_back({firstMs, figures.min, true});
        return;
    }
    // With the line last at 20 and a column from 19 to 25, the distances are 1 and 5, so 19 comes
    // first and 25 last. With nothing before, or a failed reading before, there is no line to
    // continue and the low comes first.
    const bool lowFirst =
        !before || !before->good ||
        std::abs(before->value - figures.min) <= std::abs(before->value - figures.max);
    column.points.push_back({firstMs, lowFirst ? figures.min : figures.max, true});
    column.points.push_back({lastMs, lowFirst ? figures.max : figures.min, true});
}

// Serves both queries, which number their parameters alike. The reset comes first because SQLite
// refuses to bind to a statement that is still being stepped. The range is half-open: a reading at
// toMs belongs to the next column.
void Bind(sqlite3_stmt* statement, std::int64_t sensor, std::int64_t fromMs, std::int64_t toMs) {
    sqlite3_reset(statement);
    sqlite3_bind_int64(statement, 1, sensor);
    sqlite3_bind_int64(statement, 2, fromMs);
    sqlite3_bind_int64(statement, 3, toMs);
}

} // namespace

// Used by one thread at a time, as its connection is opened without SQLite's mutex. The connection
// is declared before the statements so that they are destroyed before it.
struct HistorySeries::Part {
    SqliteDb db;
    SqliteStatement column;
    SqliteStatement points;
    std::string error;

    // Sums up `sums` (their spans set); a column with a failed reading gets its points. False
    // with `error` on a read error. No read snapshot is held between columns.
    bool Read(std::int64_t sensor, std::vector<ColumnSum>::iterator first,
              std::vector<ColumnSum>::iterator last) {
        sqlite3_stmt* q = column.get();
        for (auto sum = first; sum != last; ++sum) {
            SeriesColumn& spanned = sum->column;
            Bind(q, sensor, spanned.fromMs, spanned.toMs);
            // An aggregate without GROUP BY gives one row even when nothing matches, so any other
            // result is a read error.
            if (sqlite3_step(q) != SQLITE_ROW) {
                return Failed();
            }
            const std::int64_t count = sqlite3_column_int64(q, 0);
            const std::int64_t failed = sqlite3_column_int64(q, 1);
            RangeFigures& figures = spanned.figures;
            figures.failed = static_cast<std::size_t>(failed);
            // The query counts a NULL value as failed even at status 0, so the rest are good: 10
            // rows with 2 failed leave 8.
            figures.good = static_cast<std::size_t>(count - failed);
            // Without a good reading the aggregates are NULL, which SQLite would hand over as 0;
            // the figures are left alone instead.
            if (figures.good > 0) {
                figures.min = sqlite3_column_double(q, 2);
                figures.max = sqlite3_column_double(q, 3);
                figures.mean = sqlite3_column_double(q, 4);
                sum->firstGoodMs = sqlite3_column_int64(q, 5);
                sum->lastGoodMs = sqlite3_column_int64(q, 6);
            }
            // Ends this read before the next begins. A statement left on its row would keep its
            // snapshot open and hold back the writer's WAL checkpoints.
            sqlite3_reset(q);
            if (failed > 0 && !ReadPoints(sensor, spanned)) {
                return false;
            }
        }
        return true;
    }

  private:
    bool Failed() {
        // The message is copied before the resets, since later calls on the connection may replace
        // it. Either statement may have been the one that failed, so both are reset.
        error = sqlite3_errmsg(db.get());
        sqlite3_reset(column.get());
        sqlite3_reset(points.get());
        return false;
    }
    bool ReadPoints(std::int64_t sensor, SeriesColumn& column) {
        sqlite3_stmt* q = points.get();
        Bind(q, sensor, column.fromMs, column.toMs);
        int step = SQLITE_ROW;
        while ((step = sqlite3_step(q)) == SQLITE_ROW) {
            const bool good =
                sqlite3_column_int(q, 1) == 0 && sqlite3_column_type(q, 2) != SQLITE_NULL;
            // A failed reading keeps its time, with 0 as a filler value; only the flag tells it
            // from a real 0.
            column.points.push_back(
                {sqlite3_column_int64(q, 0), good ? sqlite3_column_double(q, 2) : 0, good});
        }
        if (step != SQLITE_DONE) {
            return Failed();
        }
        sqlite3_reset(q);
        return true;
    }
};

HistorySeries::HistorySeries(std::string path) : path_(std::move(path)) {}

// Defined here because destroying the parts needs Part's full definition, which the header only
// declares.
HistorySeries::~HistorySeries() = default;

void HistorySeries::Say(const std::string& error) const {
    // Only a repeat of the latest message is held back: A, A, B, A prints three lines.
    if (error != lastError_) {
        std::fprintf(stderr, "tressel-sensor: %s; the plot shows no history\n", error.c_str());
        lastError_ = error;
    }
}

bool HistorySeries::Open() const {
    // db_ is set last, so having it means the reader is there too. After a failure the next query
    // tries again, keeping a reader that did open.
    if (db_ != nullptr) {
        return true;
    }
    std::string error;
    if (reader_ == nullptr) {
        reader_ = HistoryReader::Open(path_, &error); // says what is wrong with the file
        if (reader_ == nullptr) {
            Say(error);
            return false;
        }
    }
    sqlite3* raw = nullptr;
    const int opened =
        sqlite3_open_v2(path_.c_str(), &raw, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
    // Takes the handle before the result is checked, because SQLite usually gives one even when
    // opening fails, and it must be closed.
    SqliteDb db(raw);
    if (opened != SQLITE_OK) {
        Say("history file '" + path_ + "': " + (raw ? sqlite3_errmsg(raw) : "cannot be opened"));
        return false;
    }
    sqlite3_busy_timeout(db.get(), 2000);
    db_ = std::move(db);
    return true;
}

bool HistorySeries::OpenParts(std::size_t count) const {
    // Parts are kept between calls, so only the shortfall is opened. One is added only when its
    // connection and both statements are ready.
    while (parts_.size() < count) {
        sqlite3* raw = nullptr;
        const int opened = sqlite3_open_v2(path_.c_str(), &raw,
                                           SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
        auto part = std::make_unique<Part>();
        part->db = SqliteDb(raw);
        if (opened == SQLITE_OK) {
            sqlite3_busy_timeout(raw, 2000);
            part->column = Prepare(raw, kColumnSql);
            part->points = Prepare(raw, kPointsSql);
        }
        if (opened != SQLITE_OK || !part->column || !part->points) {
            Say("history file '" + path_ +
                "': " + (raw ? sqlite3_errmsg(raw) : "cannot be opened"));
            return false;
        }
        parts_.push_back(std::move(part));
    }
    return true;
}

std::int64_t HistorySeries::SensorId(const std::string& sensorKey) const {
    SqliteStatement query = Prepare(db_.get(), "SELECT id FROM sensors WHERE key = ?1");
    if (!query) {
        return -1;
    }
    sqlite3_bind_text(query.get(), 1, sensorKey.data(), static_cast<int>(sensorKey.size()),
                      SQLITE_TRANSIENT);
    // A failed look-up gives -1 just as an unknown key does.
    return sqlite3_step(query.get()) == SQLITE_ROW ? sqlite3_column_int64(query.get(), 0) : -1;
}

std::vector<SeriesPoint> HistorySeries::PointsBetween(const std::string& sensorKey,
                                                      std::int64_t fromMs,
                                                      std::int64_t toMs) const {
    std::vector<SeriesPoint> points;
    if (!Open()) {
        return points;
    }
    std::string error;
    if (!reader_->ForEachPoint(
            sensorKey, fromMs, toMs,
            [&points](std::int64_t timeMs, double value, bool good) {
                points.push_back({timeMs, value, good});
            },
            &error)) {
        Say(error);
        // Points read before the error are dropped, so a cut-off series is not taken for the
        // whole.
        points.clear();
    }
    return points;
}

std::optional<SeriesSpan> HistorySeries::SpanOf(const std::string& sensorKey) const {
    if (!Open()) {
        return std::nullopt;
    }
    // Two subqueries because SQLite answers a lone min or max from one end of an index, while both
    // in one SELECT would walk all the sensor's rows.
    SqliteStatement query =
        Prepare(db_.get(), "SELECT (SELECT min(time_ms) FROM readings WHERE sensor = ?1), "
                           "(SELECT max(time_ms) FROM readings WHERE sensor = ?1)");
    if (!query) {
        Say(sqlite3_errmsg(db_.get()));
        return std::nullopt;
    }
    // An unknown sensor binds -1, matches no readings and ends at the NULL test below.
    sqlite3_bind_int64(query.get(), 1, SensorId(sensorKey));
    if (sqlite3_step(query.get()) != SQLITE_ROW) {
        Say(sqlite3_errmsg(db_.get()));
        return std::nullopt;
    }
    if (sqlite3_column_type(query.get(), 0) == SQLITE_NULL) {
        return std::nullopt; // no readings of it
    }
    return SeriesSpan{.firstMs = sqlite3_column_int64(query.get(), 0),
                      .lastMs = sqlite3_column_int64(query.get(), 1)};
}

std::optional<std::vector<SeriesColumn>> HistorySeries::ColumnsBetween(const std::string& sensorKey,
                                                                       std::int64_t fromMs,
                                                                       std::int64_t toMs,
                                                                       int columns) const {
    std::vector<SeriesColumn> found;
    if (!Open() || toMs <= fromMs || columns <= 0) {
        return found;
    }
    const std::int64_t sensor = SensorId(sensorKey);
    if (sensor < 0) {
        return found;
    }
    std::vector<ColumnSum> sums;
    sums.reserve(static_cast<std::size_t>(columns));
    for (int index = 0; index < columns; ++index) {
        ColumnSum sum;
        // A column's end is computed exactly as the next one's start, so neighbours leave no gap
        // and count no reading twice.
        sum.column.fromMs = ColumnStartMs(fromMs, toMs, columns, index);
        sum.column.toMs = ColumnStartMs(fromMs, toMs, columns, index + 1);
        if (sum.column.toMs >
            sum.column.fromMs) { // a range shorter than its columns has empty ones
            sums.push_back(std::move(sum));
        }
    }
    // On 8 cores, 250 columns give 2 parts and 1000 give 4, the most allowed. The core count may
    // be reported as 0, hence the floor of 1.
    const std::size_t count = std::clamp<std::size_t>(
        std::min<std::size_t>(std::max(1u, std::thread::hardware_concurrency()), kMostParts), 1,
        std::max<std::size_t>(1, sums.size() / kColumnsPerPart));
    // All parts exist before a thread starts, so parts_ does not grow while threads index into it.
    if (!OpenParts(count)) {
        return found;
    }
    // Each part a run of neighbouring columns; the first on this thread.
    std::vector<std::thread> threads;
    const auto bounds = [&](std::size_t part) {
        // Multiplying before dividing spreads the remainder and ends the last part at the last
        // column: 250 columns in 2 parts split at 125.
        return sums.begin() + static_cast<std::ptrdiff_t>(sums.size() * part / count);
    };
    for (std::size_t part = 1; part < count; ++part) {
        // Each thread touches only its own part and its own run of sums, so no lock is needed.
        // Read's result is not used; a failure is left in the part's error.
        threads.emplace_back([&, part] {
            parts_[part]->error.clear();
            parts_[part]->Read(sensor, bounds(part), bounds(part + 1));
        });
    }
    parts_[0]->error.clear();
    parts_[0]->Read(sensor, bounds(0), bounds(1));
    // Errors and sums may be looked at only after every thread has ended.
    for (std::thread& thread : threads) {
        thread.join();
    }
    for (std::size_t part = 0; part < count; ++part) {
        if (!parts_[part]->error.empty()) {
            Say("history file '" + path_ + "': " + parts_[part]->error);
            // One failed part gives up the whole range: the result is an empty list, not one with
            // a hole in it.
            return found;
        }
    }
    std::optional<SeriesPoint> before; // the last point drawn of the columns before
    for (ColumnSum& sum : sums) {
        SeriesColumn& column = sum.column;
        // A column without readings is left out and leaves `before` as it was, so the next drawn
        // column still continues from the last real point.
        if (column.figures.good + column.figures.failed == 0) {
            continue;
        }
        // A column with failures already has its points in time order from ReadPoints.
        if (column.figures.failed == 0) {
            AddExtremes(column, sum.firstGoodMs, sum.lastGoodMs, before);
        }
        // The figures and the points come from separate reads, so rows counted in the first may be
        // gone by the second. The last point is copied before the column is moved away.
        if (!column.points.empty()) {
            before = column.points.back();
        }
        found.push_back(std::move(column));
    }
    return found;
}
