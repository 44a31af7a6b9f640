/*
 * Checks MarkupDocument's loading from wide text, from UTF-8 bytes and from files. A parameterised
 * table pairs each input with the exact error message and the text the reported location must
 * begin with. Single tests then walk the built tree through GetRoot, FirstChild and NextSibling
 * and read names, text and indexed attributes. Each load replaces the earlier tree. A failed load
 * leaves no root and an element count of zero. Limits are probed at kMaxDepth, kMaxTextChars and
 * kMaxFileBytes and one step past them.
 */
#include "ui/skin/markup_document.h"

#include <gtest/gtest.h>

#include <string>

#include "base/util/status.h"
#include "base/util/text_convert.h"
#include "test_support/file_bytes.h"
#include "test_support/temp_folder.h"

namespace {

using ui::MarkupDocument;
using ui::MarkupNode;

// One table row: a label, the input and the expected outcome. A null message means the input must
// load, and the location is then never read.
struct ParseCase {
  const char* what;
  std::wstring text;
  const wchar_t* message;   // nullptr: parses
  const wchar_t* location;  // start of the error location
};

class MarkupParseTest : public ::testing::TestWithParam<ParseCase> {};

// A failing case must give exactly the expected message, and its subject must begin with the
// expected location. An empty location matches any subject, because find returns 0 for it. After
// the failure the document must hold no root.
TEST_P(MarkupParseTest, ParsesOrFailsWithItsMessage) {
  const ParseCase& c = GetParam();
  MarkupDocument doc;
  const base::Status loaded = doc.LoadText(c.text.c_str());
  if (!c.message) {
    EXPECT_TRUE(loaded.ok()) << loaded.ToString();
    return;
  }
  ASSERT_FALSE(loaded.ok());
  EXPECT_EQ(c.message, base::Utf8ToWide(loaded.message()));
  EXPECT_EQ(0u, base::Utf8ToWide(loaded.subject()).find(c.location))
      << "location: " << loaded.subject();
  EXPECT_FALSE(doc.GetRoot().IsValid());
}

// Writes depth opening Box tags, then as many closing ones; for depth 2 it gives
// <Box><Box></Box></Box>.
std::wstring Nested(int depth) {
  std::wstring text;
  for (int i = 0; i < depth; ++i) text += L"<Box>";
  for (int i = 0; i < depth; ++i) text += L"</Box>";
  return text;
}

// The table shows the parser's tolerances. An unclosed root still loads, but an unclosed second or
// third level does not. Text may come before an element's first child but not after one. Malformed
// entities load as literal text. kMaxDepth + 1 Box levels load and kMaxDepth + 2 fail, with the
// location starting at a <Box>.
const ParseCase kParseCases[] = {
    {"only comments and declarations", L"<?xml version=\"1.0\"?>\n<!-- c -->  ", nullptr, L""},
    {"root left open", L"<Window><Label/><Label></Label>", nullptr, L""},
    {"second level left open", L"<Window><VBox><Label/>", L"Expected start tag", L""},
    {"third level content left open", L"<Window><VBox><Label>text", L"Expected end-tag start", L""},
    {"single-quoted value", L"<Box a='1'/>", L"Expected attribute value", L"1'/>"},
    {"attribute without =", L"<Box a b=\"1\"/>", L"Error while parsing attributes", L"b=\"1\"/>"},
    {"value without closing quote", L"<Box a=\"1/>", L"Error while parsing attribute string", L""},
    {"hyphen in element name", L"<my-box a=\"1\"/>", L"Error while parsing attributes", L"a=\"1\""},
    {"other end tag", L"<Box></Label>", L"Unmatched closing tag", L"Label>"},
    {"end tag only beginning with the name", L"<Box></BoxX>", L"Unmatched closing tag", L">"},
    {"junk before end tag's >", L"<Box></Box x>", L"Unmatched closing tag", L">"},
    {"text after a child", L"<Window><Box/>tail</Window>", L"Expected start tag", L"tail"},
    {"text before the first child", L"<Window>head<Box/></Window>", nullptr, L""},
    {"text at the top", L"hello", L"Expected start tag", L"hello"},
    {"name runs into the end", L"<Window", L"Error parsing element name", L""},
    {"start tag not closed", L"<Box a=\"1\"/ >", L"Expected start-tag closing", L"/ >"},
    {"bad entities stay literal", L"<Box a=\"&bogus; &#65; &\"/>", nullptr, L""},
    {"nesting at the limit", Nested(MarkupDocument::kMaxDepth + 1), nullptr, L""},
    {"nesting past the limit", Nested(MarkupDocument::kMaxDepth + 2), L"Elements nested too deeply",
     L"<Box>"},
    {"very deep nesting", Nested(100000), L"Elements nested too deeply", L"<Box>"},
};

// gtest allows only letters, digits and underscores in parameter names, so the row index names
// each case instead of its description.
INSTANTIATE_TEST_SUITE_P(Table, MarkupParseTest, ::testing::ValuesIn(kParseCases),
                         [](const auto& info) { return "case" + std::to_string(info.index); });

TEST(MarkupDocumentTest, TreeLinksNamesAndText) {
  MarkupDocument doc;
  // Neither the declaration nor the whitespace between Window and VBox becomes a node, so VBox is
  // the root's first child.
  ASSERT_TRUE(doc.LoadText(
      L"<?xml version=\"1.0\"?><Window size=\"1,2\">\r\n <VBox><Label text=\"a\"/>"
      L"<Box /></VBox><Option>x &lt; y</Option></Window>").ok());
  MarkupNode root = doc.GetRoot();
  ASSERT_TRUE(root.IsValid());
  EXPECT_STREQ(L"Window", root.Name());
  MarkupNode vbox = root.FirstChild();
  EXPECT_STREQ(L"VBox", vbox.Name());
  MarkupNode label = vbox.FirstChild();
  EXPECT_STREQ(L"Label", label.Name());
  MarkupNode box = label.NextSibling();
  EXPECT_STREQ(L"Box", box.Name());
  EXPECT_FALSE(box.HasChildren());
  // An element with no content gives an empty string, not null.
  EXPECT_STREQ(L"", box.Text());
  EXPECT_FALSE(box.NextSibling().IsValid());
  MarkupNode option = vbox.NextSibling();
  EXPECT_STREQ(L"Option", option.Name());
  EXPECT_STREQ(L"x < y", option.Text());
  EXPECT_STREQ(L"1,2", root.AttributeValue(0));
  // Five elements are written, yet the count is six. One node beyond the elements is counted,
  // which is why the reload test below reports two for <C/>.
  EXPECT_EQ(6u, doc.element_count());
}

TEST(MarkupDocumentTest, OpenRootKeepsItsOwnName) {
  MarkupDocument doc;
  // The missing </Window> is tolerated, and the root is still named from its own start tag.
  ASSERT_TRUE(doc.LoadText(L"<Window><Label/>").ok());
  EXPECT_STREQ(L"Window", doc.GetRoot().Name());
  EXPECT_STREQ(L"Label", doc.GetRoot().FirstChild().Name());
}

TEST(MarkupDocumentTest, AttributesDecodedAndIndexed) {
  MarkupDocument doc;
  ASSERT_TRUE(doc.LoadText(
      L"<Box a=\"&amp;&#38;\" b = \"&quot;q&apos;\"c=\"&lt;&gt;\" d=\"\">text</Box>").ok());
  MarkupNode node = doc.GetRoot();
  ASSERT_EQ(4, node.AttributeCount());
  const wchar_t* expected[][2] = {
      {L"a", L"&&#38;"}, {L"b", L"\"q'"}, {L"c", L"<>"}, {L"d", L""}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_STREQ(expected[i][0], node.AttributeName(i));
    EXPECT_STREQ(expected[i][1], node.AttributeValue(i));
  }
  // An index past the last attribute gives an empty name, not null.
  EXPECT_STREQ(L"", node.AttributeName(4));
  EXPECT_STREQ(L"text", node.Text());
}

TEST(MarkupDocumentTest, OnlyFirstSixtyFourAttributesVisible) {
  std::wstring text = L"<Box";
  // Writes 65 attributes, a0 to a64, with values 0 to 64.
  for (int i = 0; i < 65; ++i) text += L" a" + std::to_wstring(i) + L"=\"" + std::to_wstring(i) + L"\"";
  text += L"/>";
  MarkupDocument doc;
  ASSERT_TRUE(doc.LoadText(text.c_str()).ok());
  MarkupNode node = doc.GetRoot();
  // Only 64 are kept; the 65th, a64, is dropped without failing the load.
  EXPECT_EQ(64, node.AttributeCount());
  EXPECT_STREQ(L"a63", node.AttributeName(63));
  EXPECT_STREQ(L"63", node.AttributeValue(63));
  EXPECT_STREQ(L"", node.AttributeValue(64));
}

TEST(MarkupDocumentTest, ReloadReplacesAndFailureReleases) {
  MarkupDocument doc;
  ASSERT_TRUE(doc.LoadText(L"<A><B/></A>").ok());
  ASSERT_TRUE(doc.LoadText(L"<C/>").ok());
  EXPECT_STREQ(L"C", doc.GetRoot().Name());
  EXPECT_FALSE(doc.GetRoot().HasChildren());
  EXPECT_EQ(2u, doc.element_count());
  // A failed load discards the previous tree as well, leaving the count at zero. The next load
  // then works as on a new document.
  EXPECT_FALSE(doc.LoadText(L"<C").ok());
  EXPECT_EQ(0u, doc.element_count());
  EXPECT_EQ(base::Status(), doc.LoadText(L"<D/>"));
}

TEST(MarkupDocumentTest, TextTooLargeIsRefused) {
  std::wstring text = L"<A>";
  // The text is three characters longer than kMaxTextChars. The load fails with this status, not
  // with a parse error.
  text.append(MarkupDocument::kMaxTextChars, L'x');
  MarkupDocument doc;
  EXPECT_EQ(base::Status(0, "Text too large"), doc.LoadText(text.c_str()));
}

TEST(MarkupDocumentTest, ByteOrderMarkDroppedOnEveryRoad) {
  MarkupDocument doc;
  // The byte order mark is skipped whether it arrives as one wide character or as its three UTF-8
  // bytes.
  EXPECT_TRUE(doc.LoadText(L"\xFEFF<A/>").ok());
  EXPECT_STREQ(L"A", doc.GetRoot().Name());
  const std::string utf8 = "\xEF\xBB\xBF<B t=\"\xED\x95\x9C\"/>";
  ASSERT_TRUE(doc.LoadUtf8(utf8.data(), utf8.size()).ok());
  EXPECT_STREQ(L"B", doc.GetRoot().Name());
  // Multi-byte UTF-8 in an attribute value arrives converted to wide text.
  EXPECT_STREQ(L"\xD55C", doc.GetRoot().AttributeValue(0));
}

TEST(MarkupDocumentTest, Utf8ReadByExactSize) {
  // No terminator after the bytes: only `size` of them may be read.
  const char bytes[] = {'<', 'A', '/', '>', '<', 'B'};
  MarkupDocument doc;
  // Only the first four bytes, <A/>, are parsed, so the trailing <B is never seen.
  ASSERT_TRUE(doc.LoadUtf8(bytes, 4).ok());
  EXPECT_STREQ(L"A", doc.GetRoot().Name());
  EXPECT_FALSE(doc.GetRoot().NextSibling().IsValid());
  const std::string with_nul("<A/>\0<B", 7);
  ASSERT_TRUE(doc.LoadUtf8(with_nul.data(), with_nul.size()).ok());
  // Seven bytes with a NUL after <A/>. The count of two is the count for <A/> alone, so parsing
  // ends at the NUL even though size allows more.
  EXPECT_EQ(2u, doc.element_count());
}

TEST(MarkupDocumentTest, LoadFileLimitsAndRoots) {
  testing_support::TempFolder folder;
  const std::wstring root = folder.path() + L"\\";
  std::string at_limit = "<A/>";
  // Padding with spaces gives a file of exactly kMaxFileBytes, which must load; over.xml is one
  // byte longer.
  at_limit.resize(MarkupDocument::kMaxFileBytes, ' ');
  ASSERT_TRUE(testing_support::WriteFileBytes(folder.Join(L"limit.xml"), at_limit));
  ASSERT_TRUE(testing_support::WriteFileBytes(folder.Join(L"over.xml"), at_limit + " "));
  ASSERT_TRUE(testing_support::WriteFileBytes(folder.Join(L"empty.xml"), ""));
  ASSERT_TRUE(testing_support::WriteFileBytes(folder.Join(L"bom.xml"), "\xEF\xBB\xBF<Bom/>"));

  // The absolute path must not be put under the (wrong) root given with it.
  const std::wstring wrong_root = L"Q:\\nowhere\\";
  struct {
    std::wstring path;
    std::wstring root;
    const wchar_t* message;
  } cases[] = {
      {L"limit.xml", root, L""},
      {L"over.xml", root, L"File too large"},
      {L"empty.xml", root, L"File is empty"},
      {L"missing.xml", root, L"Error opening file"},
      {L"bom.xml", root, L""},
      {folder.Join(L"bom.xml"), wrong_root, L""},
  };
  for (const auto& c : cases) {
    MarkupDocument doc;
    const base::Status loaded = doc.LoadFile(c.path, c.root);
    // An empty expected message stands for success, and a successful load must report an empty
    // message too.
    EXPECT_EQ(c.message[0] == 0, loaded.ok()) << c.path;
    EXPECT_EQ(c.message, base::Utf8ToWide(loaded.message())) << c.path;
  }
  MarkupDocument doc;
  // A relative path is resolved under the root given with it.
  ASSERT_TRUE(doc.LoadFile(L"bom.xml", root).ok());
  EXPECT_STREQ(L"Bom", doc.GetRoot().Name());
}

}  // namespace
