// Messages that would hang the host or balloon it, each on a fresh host:
// files that are no regular files (a FIFO, /dev/zero) or too large, named
// as arguments, in rich text and in style sheets; rich text, style sheets,
// Markdown and date formats that Qt parses at a cost growing faster than
// their length. The host refuses each with one line, stays small, and
// answers the next call. Legitimate files and texts still work.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "host_session.h"
#include "support/temp_tree.h"

namespace vorn::test {
namespace {

using namespace std::chrono_literals;

/// A 3x2 RGB PNG.
std::string smallPng() {
  static const unsigned char kBytes[] = {
      0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44, 0x52,
      0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00, 0x02, 0x08, 0x02, 0x00, 0x00, 0x00, 0x12, 0x16, 0xf1,
      0x4d, 0x00, 0x00, 0x00, 0x10, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9c, 0x63, 0xf8, 0xcf, 0xc0, 0x00,
      0x41, 0x0c, 0x70, 0x16, 0x00, 0x41, 0xd2, 0x05, 0xfb, 0x87, 0xf0, 0xb9, 0x48, 0x00, 0x00, 0x00,
      0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};
  // The length is passed because the data holds zero bytes from its ninth byte on; built from the
  // pointer alone, the string would stop there.
  return std::string(reinterpret_cast<const char*>(kBytes), sizeof kBytes);
}

// Reserves the whole size first, so that building a long text does not copy it again and again:
// repeated("<ul><li>", 200000) is 8 x 200000 = 1600000 characters in one allocation.
std::string repeated(const std::string& piece, std::size_t times) {
  std::string text;
  text.reserve(piece.size() * times);
  for (std::size_t i = 0; i < times; ++i) text += piece;
  return text;
}

/// The host's peak resident size in kilobytes (VmHWM), or -1.
long peakKilobytes(pid_t pid) {
  // If the process is gone, the stream does not open, the loop body never runs and the result is
  // -1.
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string key;
  long value = -1;
  // Takes the first word of each line as the key. The rest of a line that does not match is
  // skipped, so a word further along a line is never taken for a key.
  while (status >> key) {
    if (key == "VmHWM:") {
      status >> value;
      return value;
    }
    status.ignore(1 << 20, '\n');
  }
  return -1;
}

/// A PPM header that declares 8000 x 8000 pixels, and no pixel.
const char kHugePpmHeader[] = "P6\n8000 8000\n255\n";
/// kHugePpmHeader and smallPng() in Base64, as bytes travel in a call.
const char kHugePpmHeaderBase64[] = "UDYKODAwMCA4MDAwCjI1NQo=";
const char kSmallPngBase64[] = "iVBORw0KGgoAAAANSUhEUgAAAAMAAAACCAIAAAASFvFNAAAAEElEQVR4nGP4z8AAQQxwFgBB0gX7h/C5SAAAAABJRU5ErkJggg==";

/// The files the cases name: a FIFO, a PNG, a sparse file over the cap and
/// an image header that declares a huge image.
struct Files {
  // Must stay the first member: the members below are initialised from it in the order of their
  // declaration.
  TempTree tree;
  std::string fifo = tree.path("pipe");
  std::string png = tree.writeFile("small.png", smallPng());
  std::string hugePpm = tree.writeFile("huge.ppm", kHugePpmHeader);
  std::string large = tree.path("large.png");
  Files() {
    // Nothing opens the other end of this pipe, so a plain blocking open for reading would wait
    // for a writer that does not come.
    EXPECT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // truncate() changes the size of the file.
    std::ofstream(large) << smallPng();
    // Grows the file to 41943040 bytes without writing them. It still begins with a whole PNG, so
    // it is the size and not the content that sets it apart from small.png.
    EXPECT_EQ(::truncate(large.c_str(), 40L * 1024 * 1024), 0);
  }
};

// The fixture of all the tests here. Its helpers build the objects a message needs on the host and
// return either a bare handle, to call methods on, or a JSON reference, to pass as an argument.
// They and the files are public because the captureless lambdas in kCases reach them from outside
// the class.
class HeavyMessagesTest : public HostSessionTest {
 public:
  // Sends a static call and takes the new object's handle out of the answer. It is for set-up that
  // has to succeed; a call that should be refused goes through call() directly, where the null
  // answer can be checked.
  std::uint64_t make(const std::string& operation, json args, const std::string& className) {
    return objectOf(call(staticCall(operation, std::move(args))), className);
  }
  // The widget is shown before its handle is returned, so the text of a case reaches a text edit
  // that is already on show.
  std::uint64_t shownTextEdit() {
    const auto edit = make("widgets.NewQTextEdit", {nullptr}, "widgets.QTextEdit");
    call(methodCall(edit, "widgets.QTextEdit", "Show"));
    return edit;
  }
  std::uint64_t shownLabel() {
    const auto label = make("widgets.NewQLabel2", {"", nullptr, 0}, "widgets.QLabel");
    call(methodCall(label, "widgets.QLabel", "Show"));
    return label;
  }
  // The path goes in as it is, with no scheme before it. The result is a reference because
  // Resource takes the URL as an argument.
  json url(const std::string& path) {
    return reference(make("core.NewQUrl3", {path, 0}, "core.QUrl"), "core.QUrl");
  }
  std::uint64_t document() { return make("gui.NewQTextDocument", {nullptr}, "gui.QTextDocument"); }
  // A fixed day, 2 January 2020, so that the formatted text can be compared word for word.
  std::uint64_t date() { return make("core.NewQDate2", {2020, 1, 2}, "core.QDate"); }
  json value(std::uint64_t handle, const std::string& className) { return reference(handle, className); }
  /// A polygon of the points given.
  json polygon(const std::vector<std::pair<int, int>>& points) {
    // The polygon is made with its final size and then filled in place, one call for each point:
    // 256 points cost 257 calls to the host.
    const auto handle = make("gui.NewQPolygon2", {points.size()}, "gui.QPolygon");
    for (std::size_t i = 0; i < points.size(); ++i) {
      call(methodCall(handle, "gui.QPolygon", "SetPoint", {i, points[i].first, points[i].second}));
    }
    return reference(handle, "gui.QPolygon");
  }
  /// A polygon of `count` points spread so that its edges cross each other
  /// thousands of times.
  json tangledPolygon(int count) {
    std::vector<std::pair<int, int>> points;
    // Multiplying and taking the remainder scatters the points in the same way on every run: (0,
    // 0), (7919, 4639), (5831, 9278), (3743, 3908) and so on. The products stay within int for up
    // to about 20000 points.
    for (int i = 0; i < count; ++i) points.emplace_back(i * 7919 % 10007, i * 104729 % 10009);
    return polygon(points);
  }
  // The order is x, y, width, height, which is also how the host's BoundingRect answers are
  // compared below.
  static json rect(int x, int y, int w, int h) { return {x, y, w, h}; }
  json image(int w, int h) { return value(make("gui.NewQImage3", {w, h, 4}, "gui.QImage"), "gui.QImage"); }
  /// The handle of a value reference.
  static std::uint64_t handleOf(const json& ref) { return ref.at("___pointer").get<std::uint64_t>(); }
  /// A region of `count` stripes of one pixel, across (rows) or down (columns).
  json stripes(int count, bool rows) {
    // Starts from the single pixel at the origin, which the first stripe covers in either
    // direction, so it adds nothing to the result.
    auto region = make("gui.NewQRegion2", {0, 0, 1, 1, 0}, "gui.QRegion");
    for (int i = 0; i < count; ++i) {
      // Stripes lie two pixels apart, which leaves an empty line between neighbours and keeps them
      // from merging into one block. With a count of 2100, each is 4200 pixels long and the last
      // one starts at 4198, so every row crosses every column.
      const json stripe = rows ? rect(0, 2 * i, 2 * count, 1) : rect(2 * i, 0, 1, 2 * count);
      // United2 answers with a new region and the handle moves on to it, so each round builds on
      // the union of the rounds before.
      region = objectOf(call(methodCall(region, "gui.QRegion", "United2", {stripe})), "gui.QRegion");
    }
    return reference(region, "gui.QRegion");
  }

  // GoogleTest makes a new fixture object for each test, so no case sees files that another has
  // touched.
  Files files;
};

// One row of the table. The expected line is a function and not a string because the paths in it
// exist only once the fixture has made its files. The name becomes part of the test's name, so it
// has to be unique and made of letters and digits.
struct HeavyCase {
  const char* name;
  /// Sends the heavy message (after any set-up calls it needs).
  std::function<void(HeavyMessagesTest&)> send;
  /// What the host's line about it says; it names the file when there is one.
  std::function<std::string(const Files&)> line;
};

// GoogleTest finds this overload by the argument's type and prints the case's name in its messages
// instead of the raw bytes of the struct.
void PrintTo(const HeavyCase& heavy, std::ostream* out) { *out << heavy.name; }

// The text after the "uihost: " prefix. The table searches for it within a line, while
// EachCallThatNamesARefusedFileSaysSo adds the prefix and compares the whole line.
std::string notRegular(const std::string& path) { return "not opened: " + path + ": not a regular file"; }

// The messages are built when a test runs its lambda, not when the table is set up, so the large
// texts exist only during their own case. Where the answer tells something, the lambda checks it;
// the host's line is left to the test body.
const HeavyCase kCases[] = {
    {"FifoInRichTextOfTextEdit",
     [](HeavyMessagesTest& t) {
       call(methodCall(t.shownTextEdit(), "widgets.QTextEdit", "SetHtml", {"<img src=\"" + t.files.fifo + "\">"}));
     },
     [](const Files& f) { return notRegular(f.fifo); }},
    {"FifoInRichTextOfLabel",
     [](HeavyMessagesTest& t) {
       // A QLabel decides from the text itself whether it is rich, so the text has to look like
       // HTML, or the image tag would just be shown as characters.
       call(methodCall(t.shownLabel(), "widgets.QLabel", "SetText", {"<b>x</b><img src=\"" + t.files.fifo + "\">"}));
     },
     [](const Files& f) { return notRegular(f.fifo); }},
    {"FifoInStyleSheet",
     [](HeavyMessagesTest& t) {
       call(methodCall(t.shownLabel(), "widgets.QLabel", "SetStyleSheet",
                       {"QLabel { background-image: url(" + t.files.fifo + "); }"}));
     },
     [](const Files& f) { return notRegular(f.fifo); }},
    {"FifoAsDocumentResource",
     [](HeavyMessagesTest& t) {
       const auto doc = t.document();
       // The 2 asks for an image resource. A refused file leaves the document with nothing to
       // return, hence the null.
       EXPECT_EQ(call(methodCall(doc, "gui.QTextDocument", "Resource", {2, t.url(t.files.fifo)})), nullptr);
     },
     [](const Files& f) { return notRegular(f.fifo); }},
    {"FifoAsPixmapFile",
     [](HeavyMessagesTest& t) {
       const auto pixmap = t.make("gui.NewQPixmap", {}, "gui.QPixmap");
       // The answer is false and not null: the load itself ran and failed on a file that was not
       // opened. HugePixmapFile sends the same method a file whose declared size is refused, and
       // there the answer is null.
       EXPECT_EQ(call(methodCall(pixmap, "gui.QPixmap", "Load", {t.files.fifo, nullptr, 0})), false);
     },
     [](const Files& f) { return notRegular(f.fifo); }},
    {"DevZeroInRichText",
     [](HeavyMessagesTest& t) {
       // /dev/zero opens at once, unlike the FIFO, but has no end: reading it whole would take
       // memory without limit.
       call(methodCall(t.shownTextEdit(), "widgets.QTextEdit", "SetHtml", {"<img src=\"/dev/zero\">"}));
     },
     [](const Files&) { return notRegular("/dev/zero"); }},
    {"DevZeroAsDocumentResource",
     [](HeavyMessagesTest& t) {
       const auto doc = t.document();
       EXPECT_EQ(call(methodCall(doc, "gui.QTextDocument", "Resource", {2, t.url("/dev/zero")})), nullptr);
     },
     [](const Files&) { return notRegular("/dev/zero"); }},
    {"FileOverTheCap",
     [](HeavyMessagesTest& t) {
       const auto doc = t.document();
       // The expected text stops at "larger than", so the case holds for whatever cap the host
       // names, as long as 40 MiB is above it.
       EXPECT_EQ(call(methodCall(doc, "gui.QTextDocument", "Resource", {2, t.url(t.files.large)})), nullptr);
     },
     [](const Files& f) { return "not opened: " + f.large + ": larger than"; }},
    {"LongDeeplyNestedHtml",
     [](HeavyMessagesTest& t) {
       // 1600000 characters with 400000 elements opened and none closed. The expected text gives
       // just the method and the class, so a refusal for length and one for depth both satisfy it.
       call(methodCall(t.shownTextEdit(), "widgets.QTextEdit", "SetHtml", {repeated("<ul><li>", 200000)}));
     },
     [](const Files&) { return "SetHtml on widgets.QTextEdit"; }},
    {"ShortDeeplyNestedHtml",
     [](HeavyMessagesTest& t) {
       // Only 8000 characters, but 2000 elements deep, so here the nesting has to be the reason.
       // The accepted counterpart in LegitimateFilesAndTextsStillWork nests 200 deep, below the
       // limit of 256.
       call(methodCall(t.shownLabel(), "widgets.QLabel", "SetText", {repeated("<div><b>", 1000)}));
     },
     [](const Files&) { return "SetText on widgets.QLabel 1: a0: the rich text nests more than the 256 elements deep"; }},
    {"NestedHtmlInToolTip",
     [](HeavyMessagesTest& t) {
       // The label is addressed through its base class, and the line names that class, QWidget,
       // rather than QLabel.
       call(methodCall(t.shownLabel(), "widgets.QWidget", "SetToolTip", {repeated("<blockquote>", 5000)}));
     },
     [](const Files&) { return "SetToolTip on widgets.QWidget 1: a0: the rich text nests more than the 256 elements deep"; }},
    {"LongDateFormat",
     [](HeavyMessagesTest& t) {
       // 2u << 20 is 2097152, the count the expected line repeats.
       EXPECT_EQ(call(methodCall(t.date(), "core.QDate", "ToString3", {std::string(2u << 20, 'd')})), nullptr);
     },
     [](const Files&) { return "format: a date or time format of 2097152 characters"; }},
    {"LongDateTimeEditFormat",
     [](HeavyMessagesTest& t) {
       const auto edit = t.make("widgets.NewQDateTimeEdit", {nullptr}, "widgets.QDateTimeEdit");
       call(methodCall(edit, "widgets.QDateTimeEdit", "SetDisplayFormat", {std::string(100000, 'M')}));
     },
     [](const Files&) { return "a date or time format of 100000 characters"; }},
    {"MarkdownFullOfEmphasis",
     [](HeavyMessagesTest& t) {
       // Each piece holds two asterisks, so 4000 pieces give the 8000 of the expected line. The
       // whole text is just 20000 characters, so it is the number of marks that counts and not the
       // length.
       call(methodCall(t.shownTextEdit(), "widgets.QTextEdit", "SetMarkdown", {repeated("*a*b ", 4000)}));
     },
     [](const Files&) { return "the Markdown text holds 8000 emphasis"; }},
    {"LongStyleSheet",
     [](HeavyMessagesTest& t) {
       // One rule is 23 characters with its closing space, and 100000 of them make the 2300000 in
       // the expected line.
       call(methodCall(t.shownLabel(), "widgets.QLabel", "SetStyleSheet", {repeated("QLabel { color: red; } ", 100000)}));
     },
     [](const Files&) { return "a style sheet of 2300000 characters"; }},
    {"EllipseRegionOfHugeSide",
     [](HeavyMessagesTest&) {
       EXPECT_EQ(call(staticCall("gui.NewQRegion2", {0, 0, 100000, 100000, 1})), nullptr);
     },
     [](const Files&) { return "an ellipse of 100000 pixels a side (the limit is 16384)"; }},
    {"PolygonRegionOfAMillionLines",
     [](HeavyMessagesTest& t) {
       // Three points are few, but they reach from y = 0 to y = 1000000, and the refusal weighs
       // the lines spanned together with the points.
       const json triangle = t.polygon({{0, 0}, {1000000, 500000}, {0, 1000000}});
       EXPECT_EQ(call(staticCall("gui.NewQRegion4", {triangle, 0})), nullptr);
     },
     [](const Files&) { return "a polygon of 3 points over 1000000 lines"; }},
    {"RegionsOfCrossingStripesCombined",
     [](HeavyMessagesTest& t) {
       // Building both regions takes thousands of unions that the host has to accept; the one call
       // to be refused is the Xored, where 2100 rows meet 2100 columns in 4410000 places.
       const json rows = t.stripes(2100, true);
       const json columns = t.stripes(2100, false);
       EXPECT_EQ(call(methodCall(t.handleOf(rows), "gui.QRegion", "Xored", {columns})), nullptr);
     },
     [](const Files&) { return "Xored on gui.QRegion"; }},
    {"TangledPolygonsUnited",
     [](HeavyMessagesTest& t) {
       const json tangled = t.tangledPolygon(256);
       // A shift of (3, 5) is small against edges thousands of pixels long, so the copy's edges
       // run close to the originals and cross them all over. Together the two have 512 points,
       // well under the limit of 4096 that LargePolygonsIntersected meets, which leaves the
       // crossings as the reason.
       const json moved = call(methodCall(t.handleOf(tangled), "gui.QPolygon", "Translated", {3, 5}));
       EXPECT_EQ(call(methodCall(t.handleOf(tangled), "gui.QPolygon", "United", {moved})), nullptr);
     },
     [](const Files&) { return "r: polygons whose edges cross more often (the limit is 10000)"; }},
    {"LargePolygonsIntersected",
     [](HeavyMessagesTest& t) {
       // The points are never set, so they all lie at the origin, and the shifted copy is far away
       // from them. The refusal goes by the number of points alone, counted over both polygons: 2
       // x 65536 = 131072.
       const auto points = t.make("gui.NewQPolygonF2", {65536}, "gui.QPolygonF");
       const json moved = call(methodCall(points, "gui.QPolygonF", "Translated", {1e9, 1e9}));
       EXPECT_EQ(call(methodCall(points, "gui.QPolygonF", "Intersected", {moved})), nullptr);
     },
     [](const Files&) { return "r: polygons of 131072 points (the limit is 4096)"; }},
    {"ImageTransformedHundredfold",
     [](HeavyMessagesTest& t) {
       // A side of 100 pixels scaled by 100 gives the 10000 in the expected line.
       const auto scale = t.make("gui.QTransform_FromScale", {100.0, 100.0}, "gui.QTransform");
       EXPECT_EQ(call(methodCall(t.handleOf(t.image(100, 100)), "gui.QImage", "Transformed2",
                                 {t.value(scale, "gui.QTransform"), 0})),
                 nullptr);
     },
     [](const Files&) { return "a transformed image of 10000 x 10000 pixels"; }},
    {"PixmapCopyOfHugeRect",
     [](HeavyMessagesTest& t) {
       const auto pixmap = t.make("gui.NewQPixmap3", {10, 10}, "gui.QPixmap");
       // The pixmap is 10 x 10; the size that counts is that of the rectangle asked for, which
       // reaches far beyond it.
       EXPECT_EQ(call(methodCall(pixmap, "gui.QPixmap", "Copy2", {t.rect(0, 0, 100000, 100000)})), nullptr);
     },
     [](const Files&) { return "rect: an image of 100000 x 100000 pixels"; }},
    {"TallImageScaledToWidth",
     [](HeavyMessagesTest& t) {
       // Only the width is given and the height follows from the shape: going from 1 to 4096 wide
       // multiplies the height of 4096 by 4096, which is 16777216.
       EXPECT_EQ(call(methodCall(t.handleOf(t.image(1, 4096)), "gui.QImage", "ScaledToWidth", {4096, 0})), nullptr);
     },
     [](const Files&) { return "w: an image of 4096 x 16777216 pixels"; }},
    {"TallImageScaledByExpanding",
     [](HeavyMessagesTest& t) {
       // The box asked for is 4096 x 4096, which is acceptable as an image size. Expanding keeps
       // the shape and fills the box, so the width of 4096 again forces a height of 16777216, and
       // the line therefore blames aspectMode rather than the width or the height.
       EXPECT_EQ(call(methodCall(t.handleOf(t.image(1, 4096)), "gui.QImage", "Scaled", {4096, 4096, 2, 0})), nullptr);
     },
     [](const Files&) { return "aspectMode: an image of 4096 x 16777216 pixels"; }},
    {"HeuristicMaskOfLargeImage",
     [](HeavyMessagesTest& t) {
       // An image of 4096 x 4096 may be made, and make() depends on that, but its 16777216 pixels
       // are four times what a mask is allowed.
       EXPECT_EQ(call(methodCall(t.handleOf(t.image(4096, 4096)), "gui.QImage", "CreateHeuristicMask", {true})),
                 nullptr);
     },
     [](const Files&) { return "a mask of 16777216 pixels (the limit is 4194304)"; }},
    {"InputDialogItemOfLongRichText",
     [](HeavyMessagesTest& t) {
       const auto parent = t.make("widgets.NewQWidget", {nullptr, 0}, "widgets.QWidget");
       // The first item is harmless, so the line has to point at the one with index 1: 4 x 100000
       // = 400000 characters. The refusal must come before the dialog opens, since
       // QInputDialog::getItem waits for a user to close it.
       EXPECT_EQ(call(staticCall("widgets.QInputDialog_GetItem",
                                 {reference(parent, "widgets.QWidget"), "title", "label",
                                  json::array({"short", repeated("<b>x", 100000)}), 0, true, nullptr, 0, 0})),
                 nullptr);
     },
     [](const Files&) { return "items 1: an item of 400000 characters (the limit is 8192)"; }},
    {"HugeImageDecodedFromData",
     [](HeavyMessagesTest& t) {
       const auto image = t.make("gui.NewQImage", {}, "gui.QImage");
       // The data is a header with no pixels after it, so the refusal has to rest on the declared
       // size: 8000 x 8000 is 64000000 pixels against a limit of 16777216.
       EXPECT_EQ(call(methodCall(image, "gui.QImage", "LoadFromData2", {kHugePpmHeaderBase64, nullptr})), nullptr);
     },
     [](const Files&) { return "data: an image of 8000 x 8000 pixels (the limit is 16777216)"; }},
    {"HugeImageMadeFromData",
     [](HeavyMessagesTest&) { EXPECT_EQ(call(staticCall("gui.QImage_FromData2", {kHugePpmHeaderBase64, nullptr})), nullptr); },
     [](const Files&) { return "data: an image of 8000 x 8000 pixels"; }},
    {"HugePixmapDecodedFromData",
     [](HeavyMessagesTest& t) {
       const auto pixmap = t.make("gui.NewQPixmap", {}, "gui.QPixmap");
       EXPECT_EQ(call(methodCall(pixmap, "gui.QPixmap", "LoadFromData2", {kHugePpmHeaderBase64, nullptr, 0})), nullptr);
     },
     [](const Files&) { return "data: an image of 8000 x 8000 pixels"; }},
    {"HugePixmapFile",
     [](HeavyMessagesTest& t) {
       const auto pixmap = t.make("gui.NewQPixmap", {}, "gui.QPixmap");
       EXPECT_EQ(call(methodCall(pixmap, "gui.QPixmap", "Load", {t.files.hugePpm, nullptr, 0})), nullptr);
     },
     [](const Files&) { return "fileName: an image of 8000 x 8000 pixels"; }},
    {"HugeImageFileConstructed",
     [](HeavyMessagesTest& t) { EXPECT_EQ(call(staticCall("gui.NewQImage9", {t.files.hugePpm, nullptr})), nullptr); },
     [](const Files&) { return "fileName: an image of 8000 x 8000 pixels"; }},
    {"HugeIconFileConstructed",
     [](HeavyMessagesTest& t) { EXPECT_EQ(call(staticCall("gui.NewQIcon5", {t.files.hugePpm})), nullptr); },
     [](const Files&) { return "fileName: an image of 8000 x 8000 pixels"; }},
    {"HugeIconFileAdded",
     [](HeavyMessagesTest& t) {
       const auto icon = t.make("gui.NewQIcon", {}, "gui.QIcon");
       EXPECT_EQ(call(methodCall(icon, "gui.QIcon", "AddFile", {t.files.hugePpm, json::array({-1, -1}), 0, 1})),
                 nullptr);
     },
     [](const Files&) { return "fileName: an image of 8000 x 8000 pixels"; }},
    {"RegionRotatedOverManyLines",
     [](HeavyMessagesTest& t) {
       // Rotated, a region is made again as a polygon over every line it spans.
       const auto turn = t.make("gui.QTransform_FromScale", {1000.0, 1000.0}, "gui.QTransform");
       // The scaling makes the 100-pixel square 100000 pixels a side, and the turn by 30 degrees
       // makes it 100000 x (sin 30 + cos 30) high, about 136602 lines, the number in the expected
       // line.
       const auto turned = objectOf(call(methodCall(turn, "gui.QTransform", "Rotate", {30.0, 2})), "gui.QTransform");
       const auto region = t.make("gui.NewQRegion3", {t.rect(0, 0, 100, 100), 0}, "gui.QRegion");
       EXPECT_EQ(call(methodCall(turned, "gui.QTransform", "Map7", {t.value(region, "gui.QRegion")})), nullptr);
     },
     [](const Files&) { return "r: a polygon of 4 points over 136602 lines (points times lines squared)"; }},
    {"RegionMappedPastTheIntRange",
     [](HeavyMessagesTest& t) {
       // There is no rotation here and the height stays at 100 lines, so the number of lines
       // cannot be the reason. The right edge lands near 1e302, far beyond what an int coordinate
       // can hold.
       const auto scale = t.make("gui.QTransform_FromScale", {1e300, 1.0}, "gui.QTransform");
       const auto region = t.make("gui.NewQRegion3", {t.rect(0, 0, 100, 100), 0}, "gui.QRegion");
       EXPECT_EQ(call(methodCall(scale, "gui.QTransform", "Map7", {t.value(region, "gui.QRegion")})), nullptr);
     },
     [](const Files&) { return "r: a region mapped to more than 10^15 pixels from the origin (the limit is 1073741824)"; }},
    {"LongTextMeasured",
     [](HeavyMessagesTest& t) {
       const auto font = t.make("gui.NewQFont", {}, "gui.QFont");
       const auto metrics = t.make("gui.NewQFontMetrics", {t.value(font, "gui.QFont")}, "gui.QFontMetrics");
       // The length of -1 means the whole text, so the limit has to be applied to the 3 x 300000 =
       // 900000 characters that were sent and not to the length argument.
       EXPECT_EQ(call(methodCall(metrics, "gui.QFontMetrics", "Width2", {repeated("ab ", 300000), -1, 0})), nullptr);
     },
     [](const Files&) { return "text: a text of 900000 characters (the limit is 65536)"; }},
};

// Adds the parameter in a class of its own, so that the plain TEST_F tests on HeavyMessagesTest
// run once and not once for each case.
class HeavyMessageTest : public HeavyMessagesTest, public ::testing::WithParamInterface<HeavyCase> {};

TEST_P(HeavyMessageTest, IsRefusedWithOneLineAndTheHostServesOn) {
  const HeavyCase& heavy = GetParam();
  // Taken before the message is sent, so that lines from the host's start are not counted as part
  // of the case.
  const std::size_t before = host->settledErrorLineCount();
  heavy.send(*this);
  // The next call is answered: a host that hung gives no answer within the
  // exchange's 30 s.
  const json application = call(staticCall("core.QCoreApplication_Instance"));
  // The answer is kept and compared with a second one further down, which shows that the same
  // application object is still there after the error lines have been read.
  EXPECT_TRUE(application.is_object()) << application.dump();
  const std::string expected = heavy.line(files);
  // The error line travels through a pipe, apart from the HTTP answer, and can arrive after it, so
  // the test waits for it instead of looking once.
  const auto line = host->waitForErrorLine(
      before, [&expected](const std::string& l) { return l.find(expected) != std::string::npos; });
  EXPECT_TRUE(line.has_value()) << "no line holding: " << expected;
  if (line) {
    // rfind with position 0 can match at the start of the line and nowhere else, which makes this
    // a test for the prefix.
    EXPECT_EQ(line->rfind("uihost: ", 0), 0u) << *line;
  }
  // Counts again once the output has gone quiet: waitForErrorLine stops at the first match and
  // would miss a repeat that comes later.
  std::size_t matching = 0;
  for (const auto& l : host->settledErrorLinesFrom(before)) matching += l.find(expected) != std::string::npos;
  EXPECT_EQ(matching, 1u) << "the refusal is reported once";
  EXPECT_EQ(call(staticCall("core.QCoreApplication_Instance")), application);
  const long peak = peakKilobytes(host->pid());
  // Rules out the -1 of a failed reading, which would otherwise pass the upper bound below.
  EXPECT_GT(peak, 0);
  // 524288 kB, or 512 MiB. The figure is a high-water mark, so memory that was taken and given
  // back before this point still counts.
  EXPECT_LT(peak, 512L * 1024) << "peak resident size in kB";
}

// The case's name ends the test's name, as in
// Cases/HeavyMessageTest.IsRefusedWithOneLineAndTheHostServesOn/FifoInStyleSheet, so one case can
// be picked with a filter.
INSTANTIATE_TEST_SUITE_P(Cases, HeavyMessageTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(HeavyMessagesTest, EachCallThatNamesARefusedFileSaysSo) {
  const std::size_t before = host->settledErrorLineCount();
  const auto pixmap = make("gui.NewQPixmap", {}, "gui.QPixmap");
  // The same file twice on the same pixmap: a host that reported a path the first time and then
  // kept silent would give one line instead of two.
  for (int round = 0; round < 2; ++round) {
    EXPECT_EQ(call(methodCall(pixmap, "gui.QPixmap", "Load", {files.fifo, nullptr, 0})), false);
  }
  std::size_t refusals = 0;
  for (const auto& line : host->settledErrorLinesFrom(before)) refusals += line == "uihost: " + notRegular(files.fifo);
  EXPECT_EQ(refusals, 2u);
}

// The counterpart of the refusals: ordinary input of the same kinds, kept below the limits, has to
// give real results and no refusal line.
TEST_F(HeavyMessagesTest, LegitimateFilesAndTextsStillWork) {
  const std::size_t before = host->settledErrorLineCount();
  const auto pixmap = make("gui.NewQPixmap", {}, "gui.QPixmap");
  EXPECT_EQ(call(methodCall(pixmap, "gui.QPixmap", "Load", {files.png, nullptr, 0})), true);
  EXPECT_EQ(call(methodCall(pixmap, "gui.QPixmap", "Width")), 3);
  EXPECT_EQ(call(methodCall(pixmap, "gui.QPixmap", "Height")), 2);
  const auto icon = make("gui.NewQIcon5", {files.png}, "gui.QIcon");
  EXPECT_EQ(call(methodCall(icon, "gui.QIcon", "IsNull")), false);

  // A document's image resource from a regular file, and rich text that
  // nests (a list in a table in a list) and shows an image.
  const auto doc = document();
  EXPECT_NE(call(methodCall(doc, "gui.QTextDocument", "Resource", {2, url(files.png)})), nullptr);
  const std::string nested = "<ul><li>one<table><tr><td><ol><li>two<li>three</ol></td></tr></table>"
                             "<li><img src=\"" + files.png + "\">four</ul>";
  const auto edit = shownTextEdit();
  // About 110000 characters with 5000 paragraphs, each one closed, so the text is long without
  // being deep.
  call(methodCall(edit, "widgets.QTextEdit", "SetHtml", {nested + repeated("<p>many paragraphs</p>", 5000)}));
  const json plain = call(methodCall(edit, "widgets.QTextEdit", "ToPlainText"));
  // Stops the test here if the answer is no string, because get<std::string>() below would throw.
  ASSERT_TRUE(plain.is_string());
  for (const char* word : {"one", "two", "three", "four"}) {
    EXPECT_NE(plain.get<std::string>().find(word), std::string::npos) << word;
  }
  const auto label = shownLabel();
  call(methodCall(label, "widgets.QLabel", "SetText", {repeated("<div>", 200) + "deep" + repeated("</div>", 200)}));
  // 200 opening tags of 5 characters come before the word, so finding it at 1000 shows that the
  // text came back with its tags unchanged.
  EXPECT_EQ(call(methodCall(label, "widgets.QLabel", "Text")).get<std::string>().find("deep"), 1000u);
  call(methodCall(label, "widgets.QLabel", "SetStyleSheet",
                  {"QLabel { background-image: url(" + files.png + "); color: blue; }"}));
  EXPECT_EQ(call(methodCall(date(), "core.QDate", "ToString3", {"yyyy-MM-dd dddd"})), "2020-01-02 Thursday");

  for (const auto& line : host->settledErrorLinesFrom(before)) {
    // find() gives 0 just when the line starts with "uihost: qt:". Such lines are let through; any
    // other line, a refusal among them, fails the test.
    EXPECT_EQ(line.find("uihost: qt:"), 0u) << "a legitimate call was refused: " << line;
  }
}

TEST_F(HeavyMessagesTest, LegitimateShapesImagesAndMeasuresStillWork) {
  const std::size_t before = host->settledErrorLineCount();
  // An ellipse region, and its union with a shifted copy.
  const auto ellipse = objectOf(call(staticCall("gui.NewQRegion2", {0, 0, 2000, 1000, 1})), "gui.QRegion");
  // A curved outline needs many rectangles to describe it, whereas a plain rectangle would be a
  // single one, so the count shows that an ellipse was really made.
  EXPECT_GT(call(methodCall(ellipse, "gui.QRegion", "RectCount")).get<int>(), 100);
  const json shifted = call(methodCall(ellipse, "gui.QRegion", "Translated", {100, 50}));
  const auto both = objectOf(call(methodCall(ellipse, "gui.QRegion", "United", {shifted})), "gui.QRegion");
  const json alone = (call(methodCall(ellipse, "gui.QRegion", "BoundingRect")));
  // The copy is shifted right and down, so the union keeps the left and top edges and grows by
  // exactly the shift, 100 wide and 50 high.
  EXPECT_EQ((call(methodCall(both, "gui.QRegion", "BoundingRect"))),
            json({alone[0], alone[1], alone[2].get<int>() + 100, alone[3].get<int>() + 50}));
  // A triangle's region, and two overlapping squares united.
  const auto triangle = objectOf(call(staticCall("gui.NewQRegion4", {polygon({{0, 0}, {400, 200}, {0, 400}}), 0})),
                                 "gui.QRegion");
  // At y = 200 the triangle reaches from x = 0 to its tip at x = 400, so (10, 200) lies well
  // inside.
  EXPECT_EQ(call(methodCall(triangle, "gui.QRegion", "Contains", {json({10, 200})})),
            true);
  const json square = polygon({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
  const json moved = call(methodCall(handleOf(square), "gui.QPolygon", "Translated", {5, 5}));
  const auto united = objectOf(call(methodCall(handleOf(square), "gui.QPolygon", "United", {moved})), "gui.QPolygon");
  // The squares cover 0 to 10 and 5 to 15, so the union reaches from 0 to 15. A QPolygon's
  // bounding rectangle counts both end pixels, which makes it 16 wide and not 15.
  EXPECT_EQ((call(methodCall(united, "gui.QPolygon", "BoundingRect"))), json({0, 0, 16, 16}));
  // An image doubled, a copy of part of it, scaled to a width, and a mask.
  const json small = image(100, 50);
  const auto scale = make("gui.QTransform_FromScale", {2.0, 2.0}, "gui.QTransform");
  const auto doubled = objectOf(
      call(methodCall(handleOf(small), "gui.QImage", "Transformed2", {value(scale, "gui.QTransform"), 0})), "gui.QImage");
  EXPECT_EQ(call(methodCall(doubled, "gui.QImage", "Width")), 200);
  EXPECT_EQ(call(methodCall(doubled, "gui.QImage", "Height")), 100);
  const auto part = objectOf(call(methodCall(handleOf(small), "gui.QImage", "Copy", {rect(10, 10, 30, 20)})), "gui.QImage");
  EXPECT_EQ(call(methodCall(part, "gui.QImage", "Width")), 30);
  const auto wide = objectOf(call(methodCall(handleOf(small), "gui.QImage", "ScaledToWidth", {400, 0})), "gui.QImage");
  // The width grows from 100 to 400, four times, and the height follows from 50 to 200.
  EXPECT_EQ(call(methodCall(wide, "gui.QImage", "Height")), 200);
  const auto mask = objectOf(call(methodCall(handleOf(small), "gui.QImage", "CreateHeuristicMask", {true})), "gui.QImage");
  EXPECT_EQ(call(methodCall(mask, "gui.QImage", "Width")), 100);
  // An image decoded from bytes and from a file, and a region turned and
  // mirrored.
  const auto decoded = make("gui.NewQImage", {}, "gui.QImage");
  EXPECT_EQ(call(methodCall(decoded, "gui.QImage", "LoadFromData2", {kSmallPngBase64, nullptr})), true);
  EXPECT_EQ(call(methodCall(decoded, "gui.QImage", "Width")), 3);
  const auto loaded = make("gui.NewQImage9", {files.png, nullptr}, "gui.QImage");
  EXPECT_EQ(call(methodCall(loaded, "gui.QImage", "Height")), 2);
  const auto block = make("gui.NewQRegion3", {rect(0, 0, 100, 100), 0}, "gui.QRegion");
  const auto identity = make("gui.QTransform_FromScale", {1.0, 1.0}, "gui.QTransform");
  const auto turn = objectOf(call(methodCall(identity, "gui.QTransform", "Rotate", {90.0, 2})), "gui.QTransform");
  const auto turned = objectOf(call(methodCall(turn, "gui.QTransform", "Map7", {value(block, "gui.QRegion")})),
                               "gui.QRegion");
  // With y pointing down, a turn by 90 degrees takes (x, y) to (-y, x), so the square from 0 to
  // 100 ends up between -100 and 0 across and stays between 0 and 100 down.
  EXPECT_EQ(call(methodCall(turned, "gui.QRegion", "BoundingRect")), json({-100, 0, 100, 100}));
  const auto mirror = make("gui.QTransform_FromScale", {-1.0, 1.0}, "gui.QTransform");
  const auto mirrored = objectOf(call(methodCall(mirror, "gui.QTransform", "Map7", {value(block, "gui.QRegion")})),
                                 "gui.QRegion");
  // Mirroring takes x to -x and leaves y alone, which gives the same box as the turn above by
  // another route.
  EXPECT_EQ(call(methodCall(mirrored, "gui.QRegion", "BoundingRect")), json({-100, 0, 100, 100}));
  // A text measured.
  const auto font = make("gui.NewQFont", {}, "gui.QFont");
  const auto metrics = make("gui.NewQFontMetrics", {value(font, "gui.QFont")}, "gui.QFontMetrics");
  const int one = call(methodCall(metrics, "gui.QFontMetrics", "Width2", {"word", -1, 0})).get<int>();
  EXPECT_GT(one, 0);
  // Two words and the space between them have to be wider than twice one word, whatever font the
  // host uses.
  EXPECT_GT(call(methodCall(metrics, "gui.QFontMetrics", "Width2", {"word word", -1, 0})).get<int>(), 2 * one);

  for (const auto& line : host->settledErrorLinesFrom(before)) {
    EXPECT_EQ(line.find("uihost: qt:"), 0u) << "a legitimate call was refused: " << line;
  }
}

}  // namespace
}  // namespace vorn::test
