// What a host's files go through, through the exported calls: a save that
// fails (here a file-size limit, which makes write() fail the way a full disk
// does) leaves the previous file byte for byte in every format; a FIFO, a
// directory or a device as save target, card file or design file is refused
// at once; a file holding a NUL byte is refused instead of being read in
// part; a user's XML template nested without bound is refused, and a wide
// one gives output in proportion to its size.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "tests/files/design_file_fixtures.h"
#include "tests/log_capture.h"
#include "vorn.h"

namespace {

class SafeFiles : public ScratchDirTest {
 protected:
  std::set<std::string> names() const {
    std::set<std::string> out;
    for (const auto& entry : std::filesystem::directory_iterator(dir_)) out.insert(entry.path().filename());
    return out;
  }

  // The own document of the engine's design now.
  std::string design(vorn_opaque* h) {
    const std::string p = path("snapshot.vorn");
    EXPECT_EQ(WriteDesignFile(h, p.c_str()), 1);
    const std::string text = readFile(p);
    std::filesystem::remove(p);
    return text;
  }

  // A document of a format ('V', 'R', 'S', 'Q') and the one line its refusal
  // logs.
  struct Refused {
    char type;
    std::string text;
    std::string line;
  };

  // Each document is refused whole with its line, and the sample well loaded
  // before stays byte for byte.
  void expectRefusedWhole(const std::vector<Refused>& documents) {
    Engine e;
    ASSERT_EQ(ParseDesignFile(e, sampleWellPath().c_str()), 1);
    const std::string before = design(e);
    LogCapture log;
    for (const auto& d : documents) {
      log.take();
      EXPECT_EQ(ParseDesignFileContents(e, d.text.c_str(), d.type), 0) << d.line;
      EXPECT_EQ(log.last(), d.line);
      EXPECT_EQ(design(e), before) << d.line;
    }
  }
};

// Files may grow to `bytes` only, and writing past that fails with EFBIG
// instead of ending the process: the state of a disk that is full.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    EXPECT_EQ(getrlimit(RLIMIT_FSIZE, &saved_), 0);
    struct sigaction ignore = {};
    ignore.sa_handler = SIG_IGN;
    EXPECT_EQ(sigaction(SIGXFSZ, &ignore, &savedAction_), 0);
    struct rlimit limited = saved_;
    limited.rlim_cur = bytes;
    EXPECT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &saved_);
    sigaction(SIGXFSZ, &savedAction_, nullptr);
  }

 private:
  struct rlimit saved_ = {};
  struct sigaction savedAction_ = {};
};

// Opens a FIFO from its other end when the call under test has not returned
// in time, so that a call that blocks on the FIFO is released (and the test
// fails) instead of hanging the suite. A refused call returns without
// waiting for anything; the time is one that only a call blocked on the FIFO
// waits out, even on a loaded machine under a sanitizer.
class FifoWatchdog {
 public:
  // callWrites: the call under test opens the FIFO for writing.
  FifoWatchdog(std::string fifo, bool callWrites)
      : thread_([this, fifo, callWrites] {
          std::unique_lock<std::mutex> lock(mu_);
          if (cv_.wait_for(lock, std::chrono::seconds(30), [this] { return done_; })) return;
          fired_ = true;
          lock.unlock();
          const int fd = open(fifo.c_str(), (callWrites ? O_RDONLY : O_WRONLY) | O_NONBLOCK);
          if (fd < 0) return;
          // Drain what a blocked writer writes until its call returns, so it
          // never meets a closed pipe.
          char buffer[4096];
          lock.lock();
          while (!done_) {
            lock.unlock();
            if (callWrites) (void)!read(fd, buffer, sizeof buffer);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            lock.lock();
          }
          close(fd);
        }) {}
  // Call when the call under test has returned.
  bool fired() {
    {
      std::lock_guard<std::mutex> lock(mu_);
      done_ = true;
    }
    cv_.notify_all();
    if (thread_.joinable()) thread_.join();
    return fired_;
  }
  ~FifoWatchdog() { fired(); }

 private:
  std::mutex mu_;
  std::condition_variable cv_;
  bool done_ = false;
  std::atomic<bool> fired_{false};
  std::thread thread_;
};

const char* const kFormats[] = {"design.vorn", "design.rsdx", "design.inp", "design.qrd", "cards.csv"};

// A save that cannot be completed changes nothing on disk: the file saved
// before is still there byte for byte and no temporary file is left.
TEST_F(SafeFiles, FailedSaveLeavesThePreviousFileInEveryFormat) {
  Engine e;
  ASSERT_EQ(ParseDesignFile(e, sampleWellPath().c_str()), 1);
  std::vector<std::string> before;
  for (const char* name : kFormats) {
    ASSERT_EQ(WriteDesignFile(e, path(name).c_str()), 1) << name;
    before.push_back(readFile(path(name)));
    // Every file is larger than the limit below, so that every save fails.
    ASSERT_GT(before.back().size(), 200u) << name;
  }
  const std::set<std::string> saved = names();

  ASSERT_EQ(SetDesignTitle(e, "Changed since"), 1);
  LogCapture log;
  {
    FileSizeLimit limit(100);
    for (const char* name : kFormats) {
      log.take();
      EXPECT_EQ(WriteDesignFile(e, path(name).c_str()), 0) << name;
      EXPECT_NE(log.last().find(" errno:27"), std::string::npos) << name << ": " << log.last();  // EFBIG
    }
  }
  for (size_t i = 0; i < std::size(kFormats); ++i)
    EXPECT_EQ(readFile(path(kFormats[i])), before[i]) << kFormats[i];
  EXPECT_EQ(names(), saved);

  // With room again the same saves go through.
  for (const char* name : kFormats) EXPECT_EQ(WriteDesignFile(e, path(name).c_str()), 1) << name;
  EXPECT_NE(readFile(path("design.vorn")), before[0]);
  EXPECT_EQ(names(), saved);
}

// A target that exists and is no regular file is refused without being
// opened: a FIFO would wait for a reader, a directory or device is no file.
TEST_F(SafeFiles, SaveOntoWhatIsNotARegularFileIsRefused) {
  Engine e;
  ASSERT_EQ(ParseDesignFile(e, sampleWellPath().c_str()), 1);
  LogCapture log;
  for (const char* name : kFormats) {
    const std::string fifo = path(std::string("pipe_") + name);
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    FifoWatchdog watchdog(fifo, true);
    EXPECT_EQ(WriteDesignFile(e, fifo.c_str()), 0) << name;
    EXPECT_FALSE(watchdog.fired()) << name << " waited on the FIFO";
    EXPECT_EQ(log.last(), "Not written: " + fifo + " is not a regular file");

    const std::string folder = path(std::string("dir_") + name);
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    EXPECT_EQ(WriteDesignFile(e, folder.c_str()), 0) << name;
    EXPECT_EQ(log.last(), "Not written: " + folder + " is not a regular file");
    EXPECT_TRUE(std::filesystem::is_empty(folder)) << name;

    const std::string device = path(std::string("null_") + name);
    ASSERT_EQ(symlink("/dev/null", device.c_str()), 0);
    EXPECT_EQ(WriteDesignFile(e, device.c_str()), 0) << name;
    EXPECT_EQ(log.last(), "Not written: " + device + " is not a regular file");
  }
  // Through a user's template too.
  const std::string qrd = path("template.qrd");
  writeFile(qrd, "Title:x\n");
  const std::string fifo = path("pipe_template.qrd");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  FifoWatchdog watchdog(fifo, true);
  EXPECT_EQ(WriteDesignFileWithTemplate(e, fifo.c_str(), qrd.c_str()), 0);
  EXPECT_FALSE(watchdog.fired());
  EXPECT_EQ(log.last(), "Not written: " + fifo + " is not a regular file");
  EXPECT_TRUE(std::filesystem::is_fifo(fifo));
}

// A link to a design file stays a link; the file it names is replaced, with
// its permissions.
TEST_F(SafeFiles, SaveThroughALinkReplacesTheFileItNames) {
  Engine e;
  const std::string real = path("real.vorn");
  writeFile(real, "old");
  ASSERT_EQ(chmod(real.c_str(), 0640), 0);
  const std::string link = path("link.vorn");
  ASSERT_EQ(symlink(real.c_str(), link.c_str()), 0);
  ASSERT_EQ(WriteDesignFile(e, link.c_str()), 1);
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  EXPECT_EQ(readFile(real), design(e));
  struct stat st;
  ASSERT_EQ(stat(real.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
}

// Card and design files that are FIFOs are refused at once, not read once a
// writer comes.
TEST_F(SafeFiles, FifoAsCardOrDesignFileIsRefused) {
  Engine e;
  LogCapture log;
  const std::string card = path("card.txt");
  ASSERT_EQ(mkfifo(card.c_str(), 0600), 0);
  {
    FifoWatchdog watchdog(card, false);
    EXPECT_EQ(LoadDynFromFile(e, card.c_str()), 0);
    EXPECT_FALSE(watchdog.fired()) << "LoadDynFromFile waited on the FIFO";
  }
  EXPECT_EQ(log.last(), "Dyno file is not a regular file: " + card);

  const std::string folder = path("cards");
  ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
  EXPECT_EQ(LoadDynFromFile(e, folder.c_str()), 0);
  EXPECT_EQ(log.last(), "Dyno file is not a regular file: " + folder);

  for (const char* name : {"d.vorn", "d.rsdx", "d.inp", "d.qrd"}) {
    const std::string fifo = path(name);
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    FifoWatchdog watchdog(fifo, false);
    EXPECT_EQ(ParseDesignFile(e, fifo.c_str()), 0) << name;
    EXPECT_FALSE(watchdog.fired()) << name;
    EXPECT_EQ(log.last(), "Design file is not a regular file: " + fifo);
  }
}

// A NUL byte would end the text early and drop what follows it: such a file
// is refused whole, and nothing of it reaches the design.
TEST_F(SafeFiles, FilesWithANulByteAreRefused) {
  Engine e;
  ASSERT_EQ(ParseDesignFile(e, sampleWellPath().c_str()), 1);
  const std::string before = design(e);
  LogCapture log;

  // Each text is a complete design of its format; the NUL stands after it.
  const struct {
    const char* name;
    std::string text;
  } designs[] = {
      {"nul.vorn", R"({"designtitle":"Nul"})"},
      {"nul.rsdx", "<r:design><r:input><r:well-name>Nul</r:well-name></r:input></r:design>"},
      {"nul.inp", "<Srod><Case><WellName>Nul</WellName></Case></Srod>"},
      {"nul.qrd", "Title:Nul\n"},
  };
  for (const auto& d : designs) {
    const std::string file = path(d.name);
    writeFile(file, d.text + std::string(1, '\0') + "tail");
    EXPECT_EQ(ParseDesignFile(e, file.c_str()), 0) << d.name;
    EXPECT_EQ(log.last(),
              "Design file holds a NUL byte at offset " + std::to_string(d.text.size()) + "; it is not read");
    EXPECT_EQ(design(e), before) << d.name;
    // Without the NUL the same text is read.
    writeFile(file, d.text);
    Engine fresh;
    EXPECT_EQ(ParseDesignFile(fresh, file.c_str()), 1) << d.name;
    EXPECT_STREQ(GetDesignTitle(fresh), "Nul") << d.name;
  }

  const std::string card = path("nul_card.txt");
  writeFile(card, std::string("2\n1,2\n3,4\n", 10) + std::string(1, '\0') + "\n\n8\n");
  EXPECT_EQ(LoadDynFromFile(e, card.c_str()), 0);
  EXPECT_EQ(log.last(), "Dyno file holds a NUL byte at offset 10; it is not read");
  EXPECT_EQ(design(e), before);

  const std::string templ = path("nul_template.qrd");
  writeFile(templ, std::string("Title:x\n", 8) + std::string(1, '\0'));
  EXPECT_EQ(WriteDesignFileWithTemplate(e, path("out.qrd").c_str(), templ.c_str()), 0);
  EXPECT_EQ(log.last(), "Qrod template holds a NUL byte at offset 8; it is not read");
  EXPECT_FALSE(std::filesystem::exists(path("out.qrd")));
}

// ---- Documents refused in part

std::string repeated(int n, const std::string& item) {
  std::string out;
  for (int i = 0; i < n; ++i) out += (i ? "," : "") + item;
  return out;
}

// An own-format document that changes the title and the predictive rod
// string before the member that cannot be taken.
std::string vornDoc(const std::string& top, const std::string& diag, const std::string& pred) {
  return R"({"designtitle":"Changed")" + top + R"(,"diag":{"sg_fluid":1.1)" + diag +
         R"(},"pred":{"taper":[{"id":"New","L":1000,"D":0.75}],"spm":9)" + pred + "}}";
}

std::string rodstarDoc(const std::string& input) {
  return "<r:design><r:input><r:well-name>Changed</r:well-name><r:pumping-speed>9</r:pumping-speed>" + input +
         "</r:input></r:design>";
}

std::string rodstarTapers(int n, int negative = 0, const std::string& length = "100") {
  std::string out = "<r:rod-tapers>";
  for (int i = 1; i <= n; ++i)
    out += "<r:rod-taper Order=\"" + std::to_string(i) + "\"><r:taper-length>" + (i == negative ? "-100" : length) +
           "</r:taper-length><r:taper-size>0.75</r:taper-size><r:rodtype-steel>D</r:rodtype-steel></r:rod-taper>";
  return out + "</r:rod-tapers>";
}

// n survey stations at the surface, each given by its order alone.
std::string rodstarPoints(int n) {
  std::string out;
  for (int i = 1; i <= n; ++i) out += "<r:survey-point Order=\"" + std::to_string(i) + "\"/>";
  return out;
}

std::string srodDoc(const std::string& values) {
  return "<Srod><Case><WellName>Changed</WellName><PumpingSpeed>9</PumpingSpeed>" + values + "</Case></Srod>";
}

// Each document holds a part that the engine's setters would refuse: a card
// of more than 30000 points, a null point or a card with speed 0, more
// sections than a list holds, a negative taper length, a survey longer than
// 20000 stations, a value that is no number. The whole document is refused
// and the design held stays byte for byte: the rest of such a document is
// not loaded, which would leave the engine with half of one design and half
// of another.
TEST_F(SafeFiles, PartlyRefusedDocumentsLeaveTheDesignAsItWas) {
  const std::string rods = R"({"id":"D","L":10,"D":0.75})";
  expectRefusedWhole({
      {'V', vornDoc("", R"(,"spm":8,"dyn":[)" + repeated(30001, "[0,9000]") + "]", ""),
       "ParseDesignFileVorn: diag.dyn: at most 30000 points"},
      {'V', vornDoc("", R"(,"spm":8,"dyn":[[0,9000],[1,null],[2,9500]])", ""),
       "ParseDesignFileVorn: diag.dyn[1][1]: a finite number"},
      {'V', vornDoc("", R"(,"spm":0,"dyn":[[0,9000],[1,9200],[2,9500]])", ""),
       "ParseDesignFileVorn: diag.spm: a speed above 0 for the measured card"},
      {'V', vornDoc("", R"(,"taper":[)" + repeated(101, rods) + "]", ""),
       "ParseDesignFileVorn: diag.taper: at most 100 sections"},
      {'V', vornDoc("", R"(,"tubing":[)" + repeated(101, R"({"L":10})") + "]", ""),
       "ParseDesignFileVorn: diag.tubing: at most 100 sections"},
      {'V', vornDoc(R"(,"casing":[)" + repeated(101, R"({"L":10})") + "]", "", ""),
       "ParseDesignFileVorn: casing: at most 100 sections"},
      {'V', vornDoc("", R"(,"taper":[{"id":"D","L":1000,"D":0.75},{"id":"D","L":-100,"D":0.75}])", ""),
       "ParseDesignFileVorn: diag.taper[1].L: a length of at least 0"},
      {'V', vornDoc(R"(,"mia":[)" + repeated(20001, "[0,0,0]") + "]", "", ""),
       "ParseDesignFileVorn: mia: at most 20000 stations"},
      {'R', rodstarDoc(rodstarTapers(100)), "Rodstar design refused: 100 rod tapers, at most 99"},
      {'R', rodstarDoc(rodstarTapers(3, 2)),
       "Rodstar design refused: rod taper 2 has length -100.000000 and size 0.750000; neither may be below 0"},
      {'R', rodstarDoc("<r:deviation-survey>" + rodstarPoints(20001) + "</r:deviation-survey>"),
       "Rodstar design refused: 20001 survey points, at most 20000"},
      {'S', srodDoc("<TaperCount>100</TaperCount>"), "Srod design refused: 100 tapers, at most 99"},
      {'S', srodDoc("<DeviationDataCount>20001</DeviationDataCount>"),
       "Srod design refused: 20001 survey stations, at most 20000"},
      {'S',
       srodDoc("<TaperCount>2</TaperCount><RodTypeArray>-1:-1</RodTypeArray><TaperDiameterArray>0.75:0.75"
               "</TaperDiameterArray><TaperLengthArray>100:-100</TaperLengthArray><TaperModulusArray>30.5:30.5"
               "</TaperModulusArray><TaperWeightArray>1.634:1.634</TaperWeightArray>"),
       "Srod design refused: taper 1 has length -100.000000 and diameter 0.750000; neither may be below 0"},
      // Sections finite each whose lengths add up past the largest double.
      {'V', vornDoc("", "", R"(,"tubing":[{"L":1e308},{"L":1e308}])"),
       "ParseDesignFileVorn: pred.tubing: sections whose lengths add up to a finite length"},
      {'V', vornDoc("", R"(,"taper":[{"id":"D","L":1e308,"D":0.75},{"id":"D","L":1e308,"D":0.75}])", ""),
       "ParseDesignFileVorn: diag.taper: sections whose lengths add up to a finite length"},
      {'R', rodstarDoc(rodstarTapers(2, 0, "1e308")),
       "Rodstar design refused: the rod tapers' lengths add up to inf ft, not a finite length"},
      {'S',
       srodDoc("<TaperCount>2</TaperCount><RodTypeArray>-1:-1</RodTypeArray><TaperDiameterArray>0.75:0.75"
               "</TaperDiameterArray><TaperLengthArray>1e308:1e308</TaperLengthArray><TaperModulusArray>30.5:30.5"
               "</TaperModulusArray><TaperWeightArray>1.634:1.634</TaperWeightArray>"),
       "Srod design refused: the tapers' lengths add up to inf ft, not a finite length"},
      // In metres one length alone passes the largest double in feet.
      {'S',
       srodDoc("<UnitsSelection>2</UnitsSelection><TaperCount>1</TaperCount><RodTypeArray>-1</RodTypeArray>"
               "<TaperDiameterArray>19.05</TaperDiameterArray><TaperLengthArray>1e308</TaperLengthArray>"
               "<TaperModulusArray>30.5</TaperModulusArray><TaperWeightArray>1.634</TaperWeightArray>"),
       "Srod design refused: the tapers' lengths add up to inf ft, not a finite length"},
      {'Q', "Title:Changed\nStrokeRate:9\nPumpDiameter:wide\n",
       "Qrod design refused: PumpDiameter: \"wide\" is not a finite number"},
  });
}

// The fixture's text with its first `from` replaced by `to`.
std::string edited(const std::string& fixture, const std::string& from, const std::string& to) {
  std::string text = readFile(designFixture(fixture));
  const size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

// Foreign design files whose values are not numbers: letters, a number that is
// not finite or out of range, text after a number, a decimal comma, a list
// with fewer values than its count or an empty piece. None is read as 0 (a
// 0-ft taper, a file with one diameter for three tapers read as
// zero-diameter sections): each file is refused whole with a line naming
// the element, and the design stays.
TEST_F(SafeFiles, ForeignValuesThatAreNoNumbersRefuseTheWholeFile) {
  const std::string rodstar = "rodstar/well.rsdx", srod = "srod/well.inp";
  const std::string taper = "Rodstar design refused: r:input/r:rod-tapers/r:rod-taper";
  expectRefusedWhole({
      {'R', edited(rodstar, "<r:taper-length>1750<", "<r:taper-length>abc<"),
       taper + "[2]/r:taper-length: a finite number"},
      {'R', edited(rodstar, "<r:taper-length>1500<", "<r:taper-length>NaN<"),
       taper + "[1]/r:taper-length: a finite number"},
      {'R', edited(rodstar, "<r:taper-length>1500<", "<r:taper-length>1e400<"),
       taper + "[1]/r:taper-length: a finite number"},
      {'R', edited(rodstar, "<r:taper-size>0.75<", "<r:taper-size>-inf<"),
       taper + "[3]/r:taper-size: a finite number"},
      {'R', edited(rodstar, "<r:pumping-speed>8.5<", "<r:pumping-speed>8.5 spm<"),
       "Rodstar design refused: r:input/r:pumping-speed: a finite number"},
      {'R', edited(rodstar, "<r:tubing-od>2.875<", "<r:tubing-od>2,875<"),
       "Rodstar design refused: r:input/r:tubing-od: a finite number"},
      {'R', edited(rodstar, "<r:azimuth>45<", "<r:azimuth>nan<"),
       "Rodstar design refused: r:input/r:deviation-survey/r:survey-point[2]/r:azimuth: a finite number"},
      {'S', edited(srod, "<TaperDiameterArray>1:0.875:0.75<", "<TaperDiameterArray>1<"),
       "Srod design refused: Case/TaperDiameterArray: 3 values separated by ':', not 1"},
      {'S', edited(srod, "<TaperLengthArray>1400:1700:1900<", "<TaperLengthArray>1400:abc:1900<"),
       "Srod design refused: Case/TaperLengthArray[2]: a finite number"},
      {'S', edited(srod, "<TaperLengthArray>1400:1700:1900<", "<TaperLengthArray>1400::1900<"),
       "Srod design refused: Case/TaperLengthArray[2]: a finite number"},
      {'S', edited(srod, "<RodTypeArray>0:0:32<", "<RodTypeArray>0:0.5:32<"),
       "Srod design refused: Case/RodTypeArray[2]: a whole number"},
      {'S', edited(srod, "<MeasuredDepthArray>0:2500:5000<", "<MeasuredDepthArray>0:2500:inf<"),
       "Srod design refused: Case/MeasuredDepthArray[3]: a finite number"},
      {'S', edited(srod, "<TaperCount>3<", "<TaperCount>three<"), "Srod design refused: Case/TaperCount: a whole number"},
      {'S', edited(srod, "<PumpDepth>5000<", "<PumpDepth>1e400<"), "Srod design refused: Case/PumpDepth: a finite number"},
      {'S', edited(srod, "<UnitsSelection>1<", "<UnitsSelection>metric<"),
       "Srod design refused: Case/UnitsSelection: a whole number"},
  });
  // The fixtures themselves, and white space around a number, are read.
  Engine e;
  EXPECT_EQ(ParseDesignFileContents(e, edited(rodstar, "<r:taper-length>1500<", "<r:taper-length> 1500\n<").c_str(), 'R'), 1);
  EXPECT_EQ(GetPredTaperCount(e), 3);
  EXPECT_EQ(ParseDesignFileContents(e, edited(srod, "<TaperLengthArray>1400:1700:1900<", "<TaperLengthArray> 1400 : 1700:1900:<").c_str(), 'S'), 1);
  EXPECT_EQ(GetPredTaperCount(e), 3);
}

// The fixture's text with the text of its first element `name` replaced by
// `text` (the element written as <name/> when `selfClosed`).
std::string blanked(const std::string& fixture, const std::string& name, const std::string& text, bool selfClosed) {
  std::string doc = readFile(designFixture(fixture));
  const std::string open = "<" + name + ">", close = "</" + name + ">";
  const size_t from = doc.find(open), to = doc.find(close, from);
  EXPECT_NE(from, std::string::npos) << name;
  EXPECT_NE(to, std::string::npos) << name;
  if (from == std::string::npos || to == std::string::npos) return doc;
  return doc.replace(from, to + close.size() - from, selfClosed ? "<" + name + "/>" : open + text + close);
}

// Every number element of both XML formats given empty, blank or as an empty
// element tag. None reads as 0 (damping 0, SG 0, a 0-ft taper) or keeps the
// value held: each file is refused whole with the line naming the element,
// and the design stays.
TEST_F(SafeFiles, EmptyOrBlankNumbersRefuseTheWholeFile) {
  const std::string rodstar = "rodstar/well.rsdx", srod = "srod/well.inp";
  const std::string survey = "r:input/r:deviation-survey/r:survey-point[1]/";
  const std::string taper = "r:input/r:rod-tapers/r:rod-taper[1]/";
  const struct {
    char type;
    const char* element;
    std::string where;  // the path the refusal names
    const char* expected;
  } elements[] = {
      {'R', "r:pumping-speed", "r:input/", "a finite number"},
      {'R', "r:fluid-damping", "r:input/", "a finite number"},
      {'R', "r:fluid-level", "r:input/", "a finite number"},
      {'R', "r:fluid-spgr", "r:input/", "a finite number"},
      {'R', "r:plunger-size", "r:input/", "a finite number"},
      {'R', "r:tubing-pressure", "r:input/", "a finite number"},
      {'R', "r:casing-pressure", "r:input/", "a finite number"},
      {'R', "r:pump-depth", "r:input/", "a finite number"},
      {'R', "r:tubing-anchor-depth", "r:input/", "a finite number"},
      {'R', "r:tubing-od", "r:input/", "a finite number"},
      {'R', "r:tubing-id", "r:input/", "a finite number"},
      {'R', "r:measured-depth", survey, "a finite number"},
      {'R', "r:inclination", survey, "a finite number"},
      {'R', "r:azimuth", survey, "a finite number"},
      {'R', "r:taper-length", taper, "a finite number"},
      {'R', "r:taper-size", taper, "a finite number"},
      {'R', "r:taper-tensile-strength", taper, "a finite number"},
      {'S', "UnitsSelection", "Case/", "a whole number"},
      {'S', "PumpingSpeed", "Case/", "a finite number"},
      {'S', "UpStrokeDampingFactor", "Case/", "a finite number"},
      {'S', "DownStrokeDampingFactor", "Case/", "a finite number"},
      {'S', "PumpDepth", "Case/", "a finite number"},
      {'S', "TrueFluidDepth", "Case/", "a finite number"},
      {'S', "PumpDiameter", "Case/", "a finite number"},
      {'S', "PumpCPumpPlungerLength", "Case/", "a finite number"},
      {'S', "PumpCPumpPlungerClearance", "Case/", "a finite number"},
      {'S', "FlowlinePressure", "Case/", "a finite number"},
      {'S', "CasingHeadPressure", "Case/", "a finite number"},
      {'S', "DeviationDataCount", "Case/", "a whole number"},
      {'S', "TaperCount", "Case/", "a whole number"},
      {'S', "TubingSize", "Case/", "a finite number"},
      {'S', "TubingAnchorLocation", "Case/", "a finite number"},
      // A list of three values given empty holds none of them.
      {'S', "MeasuredDepthArray", "Case/", "3 values separated by ':', not 0"},
      {'S', "TaperLengthArray", "Case/", "3 values separated by ':', not 0"},
  };
  std::vector<Refused> documents;
  for (const auto& e : elements) {
    const std::string fixture = e.type == 'R' ? rodstar : srod;
    const std::string line =
        std::string(e.type == 'R' ? "Rodstar" : "Srod") + " design refused: " + e.where + e.element + ": " + e.expected;
    documents.push_back({e.type, blanked(fixture, e.element, "", false), line});
    documents.push_back({e.type, blanked(fixture, e.element, " \n\t ", false), line});
    documents.push_back({e.type, blanked(fixture, e.element, "", true), line});
  }
  expectRefusedWhole(documents);

  // An element left out is no value given: it reads 0 as it always has.
  Engine e;
  std::string noDamping = readFile(designFixture(rodstar));
  const std::string damping = "<r:fluid-damping>0.05</r:fluid-damping>";
  noDamping.erase(noDamping.find(damping), damping.size());
  ASSERT_EQ(ParseDesignFileContents(e, noDamping.c_str(), 'R'), 1);
  EXPECT_EQ(GetWaveParams(e).predDampUp, 0.0);
  EXPECT_EQ(GetPredTaperCount(e), 3);
  std::string noPlunger = readFile(designFixture(srod));
  const std::string plunger = "<PumpDiameter>1.5</PumpDiameter>";
  noPlunger.erase(noPlunger.find(plunger), plunger.size());
  ASSERT_EQ(ParseDesignFileContents(e, noPlunger.c_str(), 'S'), 1);
  EXPECT_EQ(GetWaveParams(e).predPlungerDia, 0.0);
  EXPECT_EQ(GetWaveParams(e).predDampUp, 0.08);
}

std::string nested(const std::string& inner, int levels) {
  std::string open, close;
  for (int i = 0; i < levels; ++i) {
    open += "<n>";
    close += "</n>";
  }
  return open + inner + close;
}

// Every level of nesting indents each line below it once more: a template
// nested without bound would give output that grows with the square of its
// size. Templates nested deeper than 32 levels are refused; a wide template
// gives output in proportion to its size.
TEST_F(SafeFiles, UserTemplatesAreBoundedInNestingAndOutput) {
  Engine e;
  ASSERT_EQ(ParseDesignFile(e, sampleWellPath().c_str()), 1);
  LogCapture log;
  const std::string rodstarInput =
      "<r:input><r:well-name>x</r:well-name><r:rod-tapers/><r:deviation-survey/></r:input>";
  const std::string srodCase = "<Case><WellName>x</WellName><TaperCount>0</TaperCount></Case>";
  const struct {
    const char* ext;
    std::string head;  // the document element's opening tag and the format's input element
    const char* name;
  } formats[] = {{"rsdx", "<r:design>" + rodstarInput, "rodstar"}, {"inp", "<Srod>" + srodCase, "srod"}};
  for (const auto& f : formats) {
    const std::string close = f.ext == std::string("rsdx") ? "</r:design>" : "</Srod>";
    const std::string out = path(std::string("out.") + f.ext);

    // The document element is level 1: 31 levels below it are taken.
    const std::string fits = path(std::string("fits.") + f.ext);
    writeFile(fits, f.head + nested("<x/>", 30) + close);
    EXPECT_EQ(WriteDesignFileWithTemplate(e, out.c_str(), fits.c_str()), 1) << f.ext;

    const std::string deep = path(std::string("deep.") + f.ext);
    writeFile(deep, f.head + nested("<x/>", 31) + close);
    EXPECT_EQ(WriteDesignFileWithTemplate(e, out.c_str(), deep.c_str()), 0) << f.ext;
    EXPECT_EQ(log.last(), std::string("Couldn't load custom ") + f.name +
                              " file template: elements nested deeper than 32 levels");
    const std::string deeper = path(std::string("deeper.") + f.ext);
    writeFile(deeper, f.head + nested("", 20000) + close);
    EXPECT_EQ(WriteDesignFileWithTemplate(e, out.c_str(), deeper.c_str()), 0) << f.ext;

    // 100000 elements side by side: each template line of 8 bytes comes out
    // as one tab, the same 8 bytes and a line feed, and the design's own
    // values add a few kilobytes.
    std::string wide = f.head;
    for (int i = 0; i < 100000; ++i) wide += "<w>1</w>";
    wide += close;
    const std::string wideFile = path(std::string("wide.") + f.ext);
    writeFile(wideFile, wide);
    ASSERT_EQ(WriteDesignFileWithTemplate(e, out.c_str(), wideFile.c_str()), 1) << f.ext;
    const size_t written = readFile(out).size();
    EXPECT_GT(written, 100000u * 10u) << f.ext;
    EXPECT_LT(written, 100000u * 10u + 16384u) << f.ext;
  }
}

}  // namespace
