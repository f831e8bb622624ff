// Tests of the byte classes: the constant sets, the pairing and system byte types, the
// binary flag, TextCharPos and the typer that the notations use.
//
// The reference below is written straight from the rules, with the backwards counts and
// its own copies of the code page 932 sets, and never uses the code under test; every
// public function and detail::TByteTyper is compared with it position by position.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "datalist/ByteClasses.h"
#include "datalist/ByteTyper.h"
#include "datalist/Dump.h"
#include "datalist/Notation.h"
#include "platform/KernelTable.h"

namespace karometto {
namespace {

// ---- reference -------------------------------------------------------------------

bool RefLead(uint8_t b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }
// Wider than the trail bytes that code page 932 assigns to characters: a blank, 0x7F and 0x80
// count too. TAB, LF and CR lie below the range, so they end a run of characters.
bool RefTrail(uint8_t b) { return b >= 0x20 && b <= 0xFC; }
bool RefNonText(uint8_t b) {
  return b <= 0x08 || b == 0x0B || b == 0x0C || (b >= 0x0E && b <= 0x1F) || b >= 0xFD;
}
// Binary only when they stand alone. As trail bytes all three are text, which is why
// RefIsBinaryByte() looks at the pairing before it asks this set.
bool RefNonTextSingle(uint8_t b) { return b == 0x7F || b == 0x80 || b == 0xA0; }

// The pairing rule: a lead byte counts only together with a trail byte after it. The type of p
// follows from the number of neighbouring lead and trail pairs that end at p without a gap. An odd
// number makes p the second half of a character; with an even number p is free to start one.
int RefDataByteType(const uint8_t* d, int n, int p) {
  if (d == nullptr || n <= 0 || p < 0 || p >= n || d[p] == 0x00) return kSingleByte;
  if (p == 0) return n >= 2 && RefLead(d[0]) && RefTrail(d[1]) ? kLeadByte : kSingleByte;
  int k = 0;
  // The first step tests d[p] itself as a trail, so a TAB at p stops the count at 0. For 81 81 81
  // the count is 1 at position 1, a trail byte, and 2 at position 2, which is single because
  // nothing follows it.
  for (int j = p - 1; j >= 0 && RefLead(d[j]) && RefTrail(d[j + 1]); --j) ++k;
  if (k % 2 == 1) return kTrailByte;
  if (p == n - 1) return kSingleByte;
  return RefLead(d[p]) && RefTrail(d[p + 1]) ? kLeadByte : kSingleByte;
}

// The system rule counts the lead bytes before p without asking whether a valid trail follows. For
// 81 09 it gives lead and trail where the pairing rule gives two single bytes. It reads nothing
// after p, so it takes no length, and p must lie inside the buffer.
int RefSystemByteType(const uint8_t* d, int p) {
  if (d[p] == 0x00) return kSingleByte;
  if (p == 0) return RefLead(d[0]) ? kLeadByte : kSingleByte;
  int m = 0;
  for (int j = p - 1; j >= 0 && RefLead(d[j]); --j) ++m;
  if (m % 2 == 1) return kTrailByte;
  return RefLead(d[p]) ? kLeadByte : kSingleByte;
}

bool RefIsBinaryByte(const uint8_t* d, int n, int p) {
  if (d == nullptr || n <= 0 || p < 0 || p >= n) return false;
  // A byte that belongs to a character is text whatever its value, so this test has to come before
  // the sets: A0 after 81 is text, A0 alone is binary.
  if (RefDataByteType(d, n, p) != kSingleByte) return false;
  if (RefNonText(d[p]) || RefNonTextSingle(d[p])) return true;
  // Only bytes that the pairing rule left single get here. Where the system rule still sees half a
  // character, that half is binary: in 81 09 the 81 has no valid trail and the 09 is no valid
  // trail, so both are flagged. After 81 81 the same 09 is single under both rules and stays text.
  switch (RefSystemByteType(d, p)) {
    case kLeadByte:
      return !(p < n - 1 && RefTrail(d[p + 1]));
    case kTrailByte:
      return !RefTrail(d[p]);
    default:
      return false;
  }
}

bool RefContainsBinary(const uint8_t* d, int n) {
  if (d == nullptr || n <= 0) return false;
  for (int p = 0; p < n; ++p)
    if (RefIsBinaryByte(d, n, p)) return true;
  return false;
}

// With control set, TAB, LF and CR count as well. The types need no look here, because no trail
// byte is below 0x20.
bool RefContainsBinaryOrControl(const uint8_t* d, int n, bool control) {
  if (RefContainsBinary(d, n)) return true;
  if (!control || d == nullptr) return false;
  for (int p = 0; p < n; ++p)
    if (d[p] < 0x20) return true;
  return false;
}

// TextCharPos over 1-based positions, from the types already worked out by the reference.
int RefTextCharPos(uint8_t byte, const std::string& text, const std::vector<int>& types,
                   int start) {
  const int length = static_cast<int>(text.size());
  // 0 can mean "not found" because positions start at 1; a start outside the text gives the same
  // answer.
  if (start < 1 || start > length) return 0;
  for (int p = start; p <= length; ++p)
    if (static_cast<uint8_t>(text[p - 1]) == byte && types[p - 1] == kSingleByte) return p;
  return 0;
}

// ---- helpers ---------------------------------------------------------------------

// Typed() types a buffer with TByteTyper in groups that end at the given cuts (and every 64
// positions between them), as a converter fed in pieces would: types and binary flags.
struct TTyped {
  std::vector<int> Types;
  std::vector<bool> Binary;
};
// The cuts must ascend. They are copied because the end of the buffer is added as the last one.
TTyped Typed(const uint8_t* d, int n, std::vector<int> cuts = {}) {
  TTyped typed{std::vector<int>(n), std::vector<bool>(n)};
  detail::TByteTyper typer;
  cuts.push_back(n);
  int from = 0;
  for (int cut : cuts) {
    // Cut sets worked out from a short length hold zeros and repeats: a length of 2 gives 0, 1, 1
    // for the thirds. Skipping them keeps every piece at least one byte long.
    if (cut <= from || cut > n) continue;
    // One typer serves all pieces, so what it knows of an open character has to carry over a cut.
    // The last argument is the byte after the piece, or -1 at the end of the buffer; a lead byte
    // at the end of a piece cannot be typed without it.
    detail::TypeRun(typer, d + from, static_cast<size_t>(cut - from), cut < n ? d[cut] : -1,
                    [&](const detail::TTypeMasks& m, size_t offset, int count) {
                      // Bit i of each mask stands for the byte at offset + i in this piece; adding
                      // from turns that into a position in the whole buffer.
                      for (int i = 0; i < count; ++i) {
                        const int p = from + static_cast<int>(offset) + i;
                        typed.Types[p] = (m.Lead >> i & 1) ? kLeadByte : (m.Trail >> i & 1) ? kTrailByte : kSingleByte;
                        typed.Binary[p] = m.Binary >> i & 1;
                      }
                      return true;
                    });
    from = cut;
  }
  return typed;
}

const uint8_t* Ptr(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }
int Len(const std::string& s) { return static_cast<int>(s.size()); }

std::string Hex(const uint8_t* d, int n) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string out;
  for (int i = 0; i < n; ++i) {
    if (i > 0) out += ' ';
    out += kDigits[d[i] >> 4];
    out += kDigits[d[i] & 15];
  }
  return out;
}
std::string Hex(const std::vector<uint8_t>& b) { return Hex(b.data(), static_cast<int>(b.size())); }

// FirstMismatch() compares every function of the byte classes with the reference on one
// buffer and describes the first difference, or returns "" when all agree.
std::string FirstMismatch(const std::vector<uint8_t>& buffer) {
  // The reference runs once per buffer and its results serve all comparisons below. An empty
  // vector may give a null pointer here, so a length of 0 also checks how the functions take an
  // empty buffer.
  const uint8_t* d = buffer.data();
  const int n = static_cast<int>(buffer.size());
  std::vector<int> types(n);
  std::vector<bool> binary(n);
  for (int p = 0; p < n; ++p) {
    types[p] = RefDataByteType(d, n, p);
    binary[p] = RefIsBinaryByte(d, n, p);
  }
  auto at = [](const char* what, int p, int got, int want) {
    return std::string(what) + " at " + std::to_string(p) + ": got " + std::to_string(got) +
           ", want " + std::to_string(want);
  };
  // Two positions on either side of the buffer are asked too; out there the answer has to be
  // single and not binary.
  for (int p = -2; p <= n + 1; ++p) {
    const int want = p >= 0 && p < n ? types[p] : kSingleByte;
    if (int got = DataByteType(d, n, p); got != want) return at("DataByteType", p, got, want);
    const bool wantBinary = p >= 0 && p < n && binary[p];
    if (bool got = IsBinaryByte(d, n, p); got != wantBinary)
      return at("IsBinaryByte", p, got, wantBinary);
  }
  // SystemByteType() gets no length and could not tell a position past the end, so only real
  // positions are asked.
  for (int p = 0; p < n; ++p)
    if (int got = SystemByteType(d, p), want = RefSystemByteType(d, p); got != want)
      return at("SystemByteType", p, got, want);

  // Whole, and cut into pieces at every position up to 3 and at a few others.
  std::vector<std::vector<int>> cutSets = {{}, {n / 2}, {n / 3, n / 3 + 1, 2 * n / 3}};
  // Each single cut has to leave a byte on both sides: a buffer of 2 is cut only at 1, one of 4 or
  // more at 1, 2 and 3.
  for (int c = 1; c < std::min(n, 4); ++c) cutSets.push_back({c});
  // These cuts fall on and beside the typer's groups of 64 positions, and leave pieces of a single
  // byte between 63 and 65.
  if (n > 70) cutSets.push_back({1, 63, 64, 65, 127});
  // Every set of kernels that can run on this machine has to give the same types, so each set of
  // cuts is repeated for each of them.
  const std::vector<detail::TNamedKernelTable> kernels = detail::RunnableKernelTables();
  for (const std::vector<int>& cuts : cutSets)
  for (const detail::TNamedKernelTable& k : kernels) {
    TTyped typed;
    {
      // The inner braces limit the chosen kernels to the call of Typed(); the comparison below
      // runs after use has gone.
      detail::TUsingKernels use(k.Table);
      typed = Typed(d, n, cuts);
    }
    const std::string where = std::string(cuts.empty() ? "TByteTyper" : "TByteTyper in pieces") +
                              " (kernels " + k.Name + ")";
    for (int p = 0; p < n; ++p) {
      if (typed.Types[p] != types[p]) return at((where + " type").c_str(), p, typed.Types[p], types[p]);
      if (typed.Binary[p] != binary[p])
        return at((where + " binary").c_str(), p, typed.Binary[p], binary[p]);
    }
  }

  // From here on the functions run outside the kernel loop, with the table that is in force by
  // default.
  if (bool got = ContainsBinary(d, n), want = RefContainsBinary(d, n); got != want)
    return at("ContainsBinary", -1, got, want);
  for (bool control : {false, true})
    if (bool got = ContainsBinaryOrControl(d, n, control),
        want = RefContainsBinaryOrControl(d, n, control);
        got != want)
      return at(control ? "ContainsBinaryOrControl(control)" : "ContainsBinaryOrControl", -1, got,
                want);

  const std::string text(buffer.begin(), buffer.end());
  // Text positions are 1-based, so position q is compared with types[q - 1].
  for (int q = -1; q <= n + 2; ++q) {
    const int want = q >= 1 && q <= n ? types[q - 1] : kSingleByte;
    if (int got = TextByteType(text, q); got != want) return at("TextByteType", q, got, want);
  }
  // Bytes of the buffer itself are sought besides the two fixed ones, so that lead and trail bytes
  // become targets and have to be passed over. An empty buffer has no bytes to take.
  std::vector<uint8_t> sought = {'~', 'A'};
  if (n > 0) sought.insert(sought.end(), {d[0], d[n / 2], d[n - 1]});
  // Every start on short buffers; on long ones the ends and the middle, which is enough to
  // catch a wrong parity while keeping the check linear.
  std::vector<int> starts;
  for (int start = -1; start <= n + 2; ++start)
    if (n <= 64 || start <= 3 || start >= n - 2 || (start >= n / 2 - 2 && start <= n / 2 + 2))
      starts.push_back(start);
  for (uint8_t byte : sought)
    for (int start : starts)
      if (int got = TextCharPos(byte, text, start), want = RefTextCharPos(byte, text, types, start);
          got != want)
        return at(("TextCharPos of " + Hex(&byte, 1) + " from").c_str(), start, got, want);
  return "";
}

// Reports at most a few buffers in full, then only counts, so a broken rule does not bury
// the log under thousands of failures.
class TMismatchLog {
 public:
  void Check(const std::vector<uint8_t>& buffer) {
    const std::string mismatch = FirstMismatch(buffer);
    if (mismatch.empty()) return;
    if (++Failures <= 12) ADD_FAILURE() << "buffer [" << Hex(buffer) << "]: " << mismatch;
  }
  // Counts every buffer that differs, also those past the twelfth that are no longer printed; the
  // tests compare it with 0 at their end.
  int Failures = 0;
};

// The alphabet holds a representative of every class and every border of a class.
const std::vector<uint8_t> kAlphabet = {0x00, 0x09, 0x0A, 0x0D, 0x20, 0x41, 0x5C, 0x7E, 0x7F,
                                        0x80, 0x81, 0x88, 0x9F, 0xA0, 0xE0, 0xFC, 0xFD, 0xFF};

// Visits every buffer of the given length over the alphabet, counting like an odometer whose last
// wheel turns fastest. The same buffer is handed out each time, so a visitor that keeps one has to
// copy it.
template <class Visit>
void ForEachBuffer(const std::vector<uint8_t>& alphabet, int length, Visit visit) {
  std::vector<size_t> digit(length, 0);
  std::vector<uint8_t> buffer(length);  // exactly sized, so a read past the end is caught
  for (;;) {
    for (int i = 0; i < length; ++i) buffer[i] = alphabet[digit[i]];
    visit(buffer);
    // A wheel that reaches the end of the alphabet goes back to 0 and moves the wheel on its left:
    // with 18 bytes, {0, 17} becomes {1, 0}. When all have wrapped, i is -1 and the visit is over.
    // A length of 0 gets there at once, after one visit with the empty buffer.
    int i = length - 1;
    while (i >= 0 && ++digit[i] == alphabet.size()) digit[i--] = 0;
    if (i < 0) return;
  }
}

std::vector<uint8_t> Repeat(std::initializer_list<uint8_t> unit, int times) {
  std::vector<uint8_t> out;
  for (int i = 0; i < times; ++i) out.insert(out.end(), unit);
  return out;
}

// Takes a by value, so one run of lead bytes can be given many different endings.
std::vector<uint8_t> Concat(std::vector<uint8_t> a, std::initializer_list<uint8_t> b) {
  a.insert(a.end(), b);
  return a;
}

// ---- the sets --------------------------------------------------------------------

TEST(ByteClassesSets, ConstantSetsHoldExactlyTheirMembers) {
  // The counter is an int because a uint8_t would wrap from 255 to 0 and the loop would not end.
  for (int v = 0; v < 256; ++v) {
    const auto b = static_cast<uint8_t>(v);
    EXPECT_EQ(NonTextBytes.Contains(b), RefNonText(b)) << "NonTextBytes, byte " << v;
    EXPECT_EQ(NonTextSingleBytes.Contains(b), RefNonTextSingle(b))
        << "NonTextSingleBytes, byte " << v;
    EXPECT_EQ(TrailBytes.Contains(b), RefTrail(b)) << "TrailBytes, byte " << v;
  }
  // 32 is 9 for 00 to 08, 2 for 0B and 0C, 18 for 0E to 1F and 3 for FD to FF. The trail bytes are
  // FC - 20 + 1 = 221.
  EXPECT_EQ(NonTextBytes.Cardinality(), 32);
  EXPECT_EQ(NonTextSingleBytes.Cardinality(), 3);
  EXPECT_EQ(TrailBytes.Cardinality(), 221);
  // TAB, LF and CR are the only control bytes that may be text.
  for (uint8_t b : {0x09, 0x0A, 0x0D}) EXPECT_FALSE(NonTextBytes.Contains(b)) << int(b);
}

TEST(ByteClassesSets, CodePage932LeadBytes) {
  // An assertion and not an expectation: under another code page the 256 comparisons below would
  // say nothing about the code.
  ASSERT_EQ(SystemCodePage(), 932) << "these tests are written for code page 932";
  for (int v = 0; v < 256; ++v) {
    const auto b = static_cast<uint8_t>(v);
    EXPECT_EQ(SystemLeadBytes().Contains(b), RefLead(b)) << "byte " << v;
  }
  // 81 to 9F are 31 bytes, E0 to FC are 29.
  EXPECT_EQ(SystemLeadBytes().Cardinality(), 31 + 29);
}

// ---- hand-worked cases -----------------------------------------------------------

// Types per position under the pairing rule and the system rule, and the binary flags,
// worked out by hand (0 single, 1 lead, 2 trail).
TEST(ByteClassesTypes, HandWorkedBuffers) {
  const struct {
    // One digit per byte in each string. For E0 E0 E0 0A the first two bytes pair up, which leaves
    // the third without a trail: "1200" by pairing. The system rule pairs it with the LF, "1212",
    // and that disagreement makes the last two bytes binary, "0011".
    std::string bytes, pairing, system, binary;
    const char* why;
  } kCases[] = {
      {"\x95\x5C", "12", "12", "00", "a double-byte character whose trail is a backslash"},
      {"\x81", "0", "1", "1", "a lone lead byte at the end"},
      {"\x81\x81\x81\x41", "1212", "1212", "0000", "characters pair up from the start"},
      {"\x81\x81\x81", "120", "121", "001", "the third lead has no partner"},
      {"\x81\x09", "00", "12", "11", "TAB after one lead byte is binary"},
      {"\x81\x81\x09", "120", "120", "000", "TAB after two lead bytes is text"},
      {std::string("\xE0\xE0\xE0\x0A"), "1200", "1212", "0011", "LF after three lead bytes"},
      {"\x41\x81\x0D", "000", "012", "011", "CR after a lone lead byte"},
      {"\x81\x7F", "12", "12", "00", "0x7F is accepted as a trail byte"},
      {"\x81\x80", "12", "12", "00", "0x80 is accepted as a trail byte"},
      {std::string("\xA0\x81\xA0"), "012", "012", "100", "0xA0 binary alone, text as a trail"},
      {"\x7F\x80\xA0", "000", "000", "111", "the single-only bytes alone"},
      {"\x81\xFD", "00", "12", "11", "0xFD is no trail byte"},
      {"\x81\x1F", "00", "12", "11", "0x1F is no trail byte"},
      {"\xFC\xFC", "12", "12", "00", "0xFC is both lead and trail"},
      {"\xFD\x41", "00", "00", "10", "0xFD is never text"},
      {std::string("\x81\x00\x41", 3), "000", "100", "110", "a zero byte breaks the run"},
      {std::string("\x00\x81", 2), "00", "01", "11", "a zero byte is single and binary"},
      {"\x88\x9F\x88\x9F", "1212", "1212", "0000", "two characters"},
      {"\x20\x81\x20", "012", "012", "000", "a blank is a trail byte"},
      {"\x80\x41", "00", "00", "10", "0x80 is no lead byte"},
      {"\x9F\x40", "12", "12", "00", "0x9F is the last lead byte of the first range"},
      {"\xA0\x40", "00", "00", "10", "0xA0 is no lead byte"},
      {"\xDF\x40", "00", "00", "00", "0xDF is neither lead nor binary"},
      {"\xE0\x40", "12", "12", "00", "0xE0 starts the second lead range"},
      {"\x41\x81\x41\x41", "0120", "0120", "0000", "a character after a single byte"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.why);
    const int n = Len(c.bytes);
    // Catches a row whose strings differ in length before they are indexed. Without its explicit
    // 3, the literal 81 00 41 would end at the zero byte and hold one byte instead of three.
    ASSERT_EQ(Len(c.pairing), n);
    std::string pairing, system, binary, walkedTypes, walkedBinary;
    const TTyped typed = Typed(Ptr(c.bytes), n);
    for (int p = 0; p < n; ++p) {
      // Adding to '0' works only while single, lead and trail have the values 0, 1 and 2 that the
      // table is written in.
      pairing += char('0' + DataByteType(Ptr(c.bytes), n, p));
      system += char('0' + SystemByteType(Ptr(c.bytes), p));
      binary += char('0' + IsBinaryByte(Ptr(c.bytes), n, p));
      walkedTypes += char('0' + typed.Types[p]);
      walkedBinary += char('0' + typed.Binary[p]);
    }
    EXPECT_EQ(pairing, c.pairing);
    EXPECT_EQ(system, c.system);
    EXPECT_EQ(binary, c.binary);
    EXPECT_EQ(walkedTypes, c.pairing);
    EXPECT_EQ(walkedBinary, c.binary);
    // The answer for the whole buffer has to agree with the flags: true exactly when one position
    // is binary.
    EXPECT_EQ(ContainsBinary(Ptr(c.bytes), n), c.binary.find('1') != std::string::npos);
  }
}

TEST(ByteClassesTypes, OutOfRangeAndEmptyBuffers) {
  // One whole character, so a single or binary answer below comes from the length, the position or
  // the null pointer and not from the bytes.
  const std::string ab = "\x81\x41";
  EXPECT_EQ(DataByteType(nullptr, 2, 0), kSingleByte);
  EXPECT_EQ(DataByteType(Ptr(ab), 0, 0), kSingleByte);
  EXPECT_EQ(DataByteType(Ptr(ab), -1, 0), kSingleByte);
  EXPECT_EQ(DataByteType(Ptr(ab), 2, -1), kSingleByte);
  EXPECT_EQ(DataByteType(Ptr(ab), 2, 2), kSingleByte);
  EXPECT_EQ(DataByteType(Ptr(ab), 1, 0), kSingleByte) << "the length cuts the character";
  EXPECT_TRUE(IsBinaryByte(Ptr(ab), 1, 0)) << "the length cuts the character";
  EXPECT_FALSE(IsBinaryByte(nullptr, 2, 0));
  EXPECT_FALSE(IsBinaryByte(Ptr(ab), 0, 0));
  EXPECT_FALSE(IsBinaryByte(Ptr(ab), 2, 5));
  // A zero byte is binary, so false for the sizes 0 and -3 shows that the size is looked at before
  // the data.
  const std::string zero(1, '\0');
  EXPECT_FALSE(ContainsBinary(nullptr, 4));
  EXPECT_FALSE(ContainsBinary(Ptr(zero), 0));
  EXPECT_FALSE(ContainsBinary(Ptr(zero), -3));
  EXPECT_TRUE(ContainsBinary(Ptr(zero), 1));
  EXPECT_FALSE(ContainsBinaryOrControl(nullptr, 4, true));
  EXPECT_FALSE(ContainsBinaryOrControl(Ptr(zero), 0, true));
  EXPECT_TRUE(ContainsBinaryOrControl(Ptr(zero), 1, false));
  const std::string tab = "a\tb";
  EXPECT_FALSE(ContainsBinaryOrControl(Ptr(tab), 3, false));
  EXPECT_TRUE(ContainsBinaryOrControl(Ptr(tab), 3, true));
  EXPECT_EQ(TextByteType("", 1), kSingleByte);
  EXPECT_EQ(TextByteType(ab, 0), kSingleByte);
  EXPECT_EQ(TextByteType(ab, 1), kLeadByte);
  EXPECT_EQ(TextByteType(ab, 2), kTrailByte);
  EXPECT_EQ(TextByteType(ab, 3), kSingleByte);
}

TEST(ByteClassesTextCharPos, FindsOnlySingleByteCharacters) {
  const struct {
    std::string text;
    uint8_t byte;
    // In 81 7E 7E the first two bytes are one character, so the answer is 3 from start 1 and also
    // from start 2. The types come from the beginning of the text, not from where the search
    // starts.
    int start, want;
    const char* why;
  } kCases[] = {
      {"\x81~~", '~', 1, 3, "the first ~ is the trail of 81 7E"},
      {"\x81~~", '~', 2, 3, "a start on a trail byte still skips it"},
      {"a~b~", '~', 1, 2, "first of two"},
      {"a~b~", '~', 3, 4, "search starts at Start"},
      {"a~b~", '~', 2, 2, "Start itself counts"},
      {"a~b", '~', 0, 0, "Start below 1"},
      {"a~b", '~', 4, 0, "Start past the end"},
      {"", '~', 1, 0, "empty text"},
      {"abc", '~', 1, 0, "no such byte"},
      {"\x95\x5C\\", '\\', 1, 3, "the 5C of 95 5C is no backslash"},
      {"\x81\x81~", '~', 1, 3, "two leads pair up, the ~ stands alone"},
      {"\x81\x81\x81~", '~', 1, 0, "the third lead takes the ~ as its trail"},
      {"\x81\x81\x81~", '~', 4, 0, "even when the search starts on it"},
      {std::string("\x00~", 2), '\0', 1, 1, "a zero byte is single"},
      {"\x81\x41", 0x81, 1, 0, "a lead byte is not single"},
      {"\x81", 0x81, 1, 1, "a lone lead byte is single"},
  };
  for (const auto& c : kCases) EXPECT_EQ(TextCharPos(c.byte, c.text, c.start), c.want) << c.why;
}

// ---- against the reference -------------------------------------------------------

TEST(ByteClassesReference, EveryShortBufferOverTheAlphabet) {
  // With 18 bytes in the alphabet, lengths 0 to 4 make 1 + 18 + 324 + 5832 + 104976 = 111151
  // buffers.
  TMismatchLog log;
  for (int length = 0; length <= 4; ++length)
    ForEachBuffer(kAlphabet, length, [&](const std::vector<uint8_t>& b) { log.Check(b); });
  EXPECT_EQ(log.Failures, 0);
}

TEST(ByteClassesReference, RandomBuffers) {
  // A fixed seed makes every run try the same buffers, so a mismatch can be repeated.
  std::mt19937 random(932);
  TMismatchLog log;
  for (int round = 0; round < 3000; ++round) {
    // Lengths run from 0 to 79, so some buffers go past a group of 64 and, above 70, get the
    // longer set of cuts.
    std::vector<uint8_t> b(random() % 80);
    // One round in three draws from all 256 values. The others draw from the alphabet, where lead
    // bytes and the bytes that break a character turn up far more often.
    const bool anyByte = round % 3 == 0;
    for (auto& v : b)
      v = anyByte ? static_cast<uint8_t>(random()) : kAlphabet[random() % kAlphabet.size()];
    log.Check(b);
  }
  EXPECT_EQ(log.Failures, 0);
}

// Runs of lead bytes and of characters, ended by TAB, CR, LF, a lone lead byte and the
// like, both parities, and long enough that a look-back window of fixed size falls short.
TEST(ByteClassesReference, AdversarialBuffers) {
  std::vector<std::vector<uint8_t>> buffers;
  for (int run : {1, 2, 3, 4, 7, 8, 63, 64, 300, 301, 700, 701}) {
    // The reference counts back from every position, so its time on a run grows with the square of
    // the length. Long runs therefore keep one lead byte and two followers: LF, which cannot be a
    // trail, and 7E, which can.
    const bool longRun = run > 64;
    for (uint8_t lead : {0x81, 0x9F, 0xE0, 0xFC}) {
      if (longRun && lead != 0x81) continue;
      // The parity of the run decides what follows: 7E after 2 lead bytes stands alone, after 3 it
      // is a trail. LF after 2 is text, after 3 it and the last lead byte are binary.
      const std::vector<uint8_t> leads = Repeat({lead}, run);
      for (uint8_t after : {0x09, 0x0A, 0x0D, 0x00, 0x41, 0x7E, 0x7F, 0xFD, 0x81}) {
        if (longRun && after != 0x0A && after != 0x7E) continue;
        buffers.push_back(Concat(leads, {after}));
      }
      buffers.push_back(leads);  // ends in a lead byte, paired or lone by parity
      // The character after the LF has to pair up afresh, whatever the parity of the run before
      // it.
      buffers.push_back(Concat(Concat(leads, {0x0A}), {0x81, 0x41}));
    }
    // 88 and 9F are both lead and trail bytes, so the buffer is one unbroken run of lead bytes,
    // and only counting from its start tells which half a byte is.
    const std::vector<uint8_t> pairs = Repeat({0x88, 0x9F}, run);
    buffers.push_back(pairs);
    buffers.push_back(Concat(pairs, {0x88}));
    buffers.push_back(Concat(pairs, {0x88, 0x0D}));
    buffers.push_back(Concat(pairs, {0x7E, 0x7E}));
    // A single byte in front moves every character to an odd offset. With 63 pairs the last one
    // covers positions 63 and 64 and so lies across two groups of the typer.
    std::vector<uint8_t> shifted = {0x41};
    shifted.insert(shifted.end(), pairs.begin(), pairs.end());
    buffers.push_back(Concat(shifted, {0x9F, 0x0A}));
    if (longRun) continue;
    buffers.push_back(Concat(pairs, {0x09}));
    // Every LF here follows a complete character and is text; in the next buffer every CR follows
    // a lone lead byte and is binary.
    buffers.push_back(Repeat({0x81, 0x81, 0x0A}, run));
    buffers.push_back(Repeat({0x81, 0x0D}, run));
  }
  TMismatchLog log;
  for (const auto& b : buffers) log.Check(b);
  EXPECT_EQ(log.Failures, 0);
}

// ---- linear time -----------------------------------------------------------------

// A scan that looks back from every position takes quadratic time on a long run of
// characters; these 8 MiB blocks finish in a moment only when every pass is linear.
TEST(ByteClassesLinearTime, LongRunOfDoubleByteCharacters) {
  constexpr int kSize = 8 << 20;
  std::string block;
  block.reserve(kSize);
  while (static_cast<int>(block.size()) < kSize) block += "\x88\x9F";
  const TDataBlock b = BlockOf(block);
  EXPECT_FALSE(ContainsBinary(b.Data, b.Size));
  EXPECT_FALSE(ContainsBinaryOrControl(b.Data, b.Size, true));
  // Compared inside EXPECT_TRUE because EXPECT_EQ would print both 8 MiB strings when they differ.
  // No byte is below 0x20, so the text is the same with and without the control option.
  EXPECT_TRUE(DataToText(b, false) == block);
  EXPECT_TRUE(DataToText(b, true) == block);
  EXPECT_TRUE(DataToPlainText(b) == block);
  EXPECT_TRUE(DataToDotText(b) == block);
  const std::string dump = DataToDump(b, 0);
  // 8 MiB in lines of 16 bytes are 524288 lines, and a full last line means that the dump is an
  // exact multiple of the line length.
  ASSERT_EQ(dump.size(), size_t{kSize / 16 * kDumpLineLength});
  const std::string lastLine = dump.substr(dump.size() - kDumpLineLength);
  // The last line starts 16 bytes before the end: 800000 - 10 = 7FFFF0 in hexadecimal.
  EXPECT_EQ(lastLine.substr(0, 8), "007FFFF0");
  EXPECT_EQ(lastLine.substr(59, 17), std::string(block, kSize - 16, 16) + " ");
  // The search starts on the lead byte of the last character; the "~" added after the block is at
  // kSize + 1, counted from 1.
  EXPECT_EQ(TextCharPos('~', block + "~", kSize - 1), kSize + 1);
  TDataBlock back = DumpToData(dump);
  EXPECT_TRUE(BytesOf(back) == block);
  // The converted block is released here, and only after the comparison has read it.
  FreeData(back);
}

// The same with a run of one lead byte that ends in LF: only the parity of the whole run
// tells that the last lead byte is unpaired and the LF binary.
TEST(ByteClassesLinearTime, LongRunOfLeadBytesBeforeLineFeed) {
  constexpr int kSize = 8 << 20;
  // 8388607 lead bytes, an odd number: all but the last pair up, and the last one stands before
  // the LF without a trail.
  const std::string block = std::string(kSize - 1, '\x81') + "\n";
  const TDataBlock b = BlockOf(block);
  EXPECT_TRUE(ContainsBinary(b.Data, b.Size));
  // The part that reads as characters, kSize - 2 bytes. The conversions below differ only in what
  // they make of the two binary bytes after it: one run in notation, nothing, or two dots.
  const std::string text = std::string(kSize - 2, '\x81');
  EXPECT_TRUE(DataToText(b, false) == text + "~810A~");
  EXPECT_TRUE(DataToPlainText(b) == text);
  EXPECT_TRUE(DataToDotText(b) == text + "..");
  TDataBlock back = TextToData(text + "~810A~", true);
  EXPECT_TRUE(BytesOf(back) == block);
  FreeData(back);
  const std::string dump = DataToDump(b, 0);
  ASSERT_EQ(dump.size(), size_t{kSize / 16 * kDumpLineLength});
  // The 16 text columns start 19 characters before the end of the dump. Lines start at even
  // offsets, so the last one holds seven whole characters and then a dot for each of the two
  // binary bytes.
  EXPECT_EQ(dump.substr(dump.size() - 19, 16), std::string(14, '\x81') + "..");
}

}  // namespace
}  // namespace karometto
