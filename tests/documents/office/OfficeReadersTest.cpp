// The readers on documents written by LibreOffice and pandoc (fixtures/, see its README), and
// their rules on small parts written here for what those programs cannot produce.
#include "documents/office/DocxReader.h"
#include "documents/office/OdtReader.h"
#include "documents/office/OfficeDocuments.h"

#include "TempDir.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <string>

using namespace tavilo;
namespace fs = std::filesystem;

namespace {

// Directory of the fixture documents, given to the build as the TAVILO_FIXTURES_DIR macro.
const std::filesystem::path kFixtures = TAVILO_FIXTURES_DIR;

// The body of sample.fodt: the header, footer, comment, footnote and the tracked deletion
// "struck words " are not in it; the tracked insertion "added " is.
constexpr const char* kLibreOfficeSample = "Opening remarks\n"
                                           "Good evening, everyone. Thank you for coming.\n"
                                           "Name:\tAda\tLovelace\n"
                                           "First line\n"
                                           "second line after a break\n"
                                           "We keep these added words.\n"
                                           "各位来宾，晚上好。\t欢迎光临！\n"
                                           "Time\tTopic\n"
                                           "09:00\t开幕 Welcome\n"
                                           "Closing line.";

// A fixture's file name under kFixtures and the exact text its reader must return, with lines
// joined by "\n" and no final newline.
struct FixtureCase {
    const char* file;
    const char* expected;
};

// Picks the reader by the file's extension. pdf and xml have their own readers, and every other
// extension goes to readOfficeDocument together with the extension itself.
std::optional<std::string> readFixture(const std::string& name)
{
    const std::filesystem::path file = kFixtures / name;
    // extension() keeps the dot, hence substr(1): "pandoc.docx" gives "docx".
    const std::string extension = file.extension().string().substr(1);
    if (extension == "pdf")
        return readPdfText(file);
    if (extension == "xml")
        return readWordprocessingML(file);
    return readOfficeDocument(file, extension);
}

// Lets googletest print a case by its file name.
void PrintTo(const FixtureCase& fixture, std::ostream* out)
{
    *out << fixture.file;
}

class FixtureText : public testing::TestWithParam<FixtureCase> { };

// Compares the whole text exactly. The ASSERT stops the test before an empty result would be
// dereferenced.
TEST_P(FixtureText, ReadsTheBodyText)
{
    const auto text = readFixture(GetParam().file);
    ASSERT_TRUE(text.has_value());
    EXPECT_EQ(*text, GetParam().expected);
}

// The expected strings show the rules at work. Paragraphs and breaks become "\n", and table cells
// and tabs become "\t". In DOCX and ODT, tracked insertions are kept and deletions dropped. A PDF
// gives what the page shows, with spaces where the documents had tabs and the footnote mark "1"
// after its sentence.
INSTANTIATE_TEST_SUITE_P(Documents, FixtureText,
    testing::Values(FixtureCase { "libreoffice.docx", kLibreOfficeSample }, FixtureCase { "libreoffice.odt", kLibreOfficeSample },
        // LibreOffice's Word 2003 export writes no tabs and writes the tracked deletion as
        // ordinary text; its header, footer, comment and footnote are left out as in DOCX.
        FixtureCase { "libreoffice-word2003.xml",
            "Opening remarks\n"
            "Good evening, everyone. Thank you for coming.\n"
            "Name:AdaLovelace\n"
            "First line\n"
            "second line after a break\n"
            "We keep struck words these added words.\n"
            "各位来宾，晚上好。欢迎光临！\n"
            "Time\tTopic\n"
            "09:00\t开幕 Welcome\n"
            "Closing line." },
        // pandoc writes the comment and both revisions into the DOCX.
        FixtureCase { "pandoc.docx",
            "演讲稿 Keynote\n"
            "Welcome to the launch. Today we begin.\n"
            "Line one of the verse\n"
            "line two after a hard break\n"
            "Keep the new title.\n"
            "感谢各位的到来。我们现在开始。\n"
            "Speaker\tMinutes\n"
            "李明\t10\n"
            "Ada\t5\n"
            "Thank you." },
        // pandoc's ODT writer has neither comments nor revisions: it writes their text.
        FixtureCase { "pandoc.odt",
            "演讲稿 Keynote\n"
            "Welcome to the launch. A note from the reviewer.Today we begin.\n"
            "Line one of the verse\n"
            "line two after a hard break\n"
            "Keep the oldnew title.\n"
            "感谢各位的到来。我们现在开始。\n"
            "Speaker\tMinutes\n"
            "李明\t10\n"
            "Ada\t5\n"
            "Thank you." },
        // A PDF is what the page shows: header, footer, footnote and the struck text with it.
        FixtureCase { "libreoffice.pdf",
            "Running header text\n"
            "Opening remarks\n"
            "Good evening, everyone. Thank you for coming.\n"
            "Name: Ada Lovelace\n"
            "First line\n"
            "second line after a break\n"
            "We keep struck words these added words.1\n"
            "各位来宾，晚上好。 欢迎光临！\n"
            "Time Topic\n"
            "09:00 开幕 Welcome\n"
            "Closing line.\n"
            "1 Footnote body text\n"
            "Running footer text" }),
    [](const testing::TestParamInfo<FixtureCase>& caseInfo) {
        // Test names may hold only letters, digits and underscores, so every other character
        // becomes '_': "libreoffice-word2003.xml" turns into "libreoffice_word2003_xml".
        std::string name = caseInfo.param.file;
        for (char& c : name) {
            // The cast to unsigned char keeps std::isalnum defined for every byte, including those
            // above 127.
            if (!std::isalnum(static_cast<unsigned char>(c)))
                c = '_';
        }
        return name;
    });

// Each piece is searched for from where the previous one was found. The test therefore fails
// unless the title comes first, the left column's first and last lines come before the right
// column's, and the text after the columns comes last.
TEST(PdfText, TwoColumnsReadOneAfterTheOther)
{
    const auto text = readPdfText(kFixtures / "libreoffice-columns.pdf");
    ASSERT_TRUE(text.has_value());
    size_t at = 0;
    for (const char* piece : { "Title line across the page", "L0-alpha", "L119-tango", "R0-alpha", "R119-tango", "After the columns." }) {
        const size_t found = text->find(piece, at);
        ASSERT_NE(found, std::string::npos) << piece << " missing or out of order in:\n" << *text;
        at = found;
    }
}

// A PDF without a text layer, a password-protected one and a path with no file all give nullopt,
// not an empty string.
TEST(PdfText, NothingWithoutATextLayerOrWhenLocked)
{
    EXPECT_EQ(readPdfText(kFixtures / "libreoffice-no-text.pdf"), std::nullopt);
    EXPECT_EQ(readPdfText(kFixtures / "libreoffice-password.pdf"), std::nullopt);
    EXPECT_EQ(readPdfText(kFixtures / "missing.pdf"), std::nullopt);
}

// Opening a FIFO for reading blocks until a writer opens it, so each reader has to check the file
// type before opening. A directory passed as a document is refused too.
TEST(OfficeDocument, OnlyRegularFilesAreOpened)
{
    TempDir dir;
    const fs::path pipe = dir.path() / "pipe";
    // The ASSERT keeps the checks from running against a pipe that was never made.
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    // Each would wait for a writer forever if it opened the pipe.
    EXPECT_EQ(readOfficeDocument(pipe, "docx"), std::nullopt);
    EXPECT_EQ(readWordprocessingML(pipe), std::nullopt);
    EXPECT_EQ(readPdfText(pipe), std::nullopt);
    EXPECT_EQ(readOfficeDocument(dir.path(), "odt"), std::nullopt);
}

// readOfficeDocument tells the package type from the contents and ignores the extension it is
// given. A PDF handed over as docx still gives nothing, and the Word 2003 reader refuses a zipped
// ODT.
TEST(OfficeDocument, TheContentsDecideNotTheName)
{
    // A DOCX named .odt and an ODT named .doc still read.
    EXPECT_EQ(readOfficeDocument(kFixtures / "libreoffice.docx", "odt"), kLibreOfficeSample);
    EXPECT_EQ(readOfficeDocument(kFixtures / "libreoffice.odt", "doc"), kLibreOfficeSample);
    EXPECT_EQ(readOfficeDocument(kFixtures / "libreoffice.pdf", "docx"), std::nullopt);
    EXPECT_EQ(readWordprocessingML(kFixtures / "libreoffice.odt"), std::nullopt);
}

// A part-level case: the XML handed straight to a part reader and the text expected from it, with
// nullopt where the reader must give nothing.
struct PartCase {
    const char* name;
    std::string xml;
    std::optional<std::string> expected;
};

// Prints the case by its name.
void PrintTo(const PartCase& part, std::ostream* out)
{
    *out << part.name;
}

// Wraps a body in a document root whose prefix is bound to the given namespace, plus the mc, wp
// and r namespaces the cases use. The same body can then be tried under another prefix or another
// vocabulary.
std::string docxPart(const std::string& body, const std::string& prefix = "w",
    const std::string& uri = "http://schemas.openxmlformats.org/wordprocessingml/2006/main")
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><" + prefix + ":document xmlns:" + prefix + "=\"" + uri
        + "\" xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/2006\""
          " xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\""
          " xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><"
        + prefix + ":body>" + body + "</" + prefix + ":body></" + prefix + ":document>";
}

// One paragraph with one run; xml:space="preserve" keeps the text's leading and trailing spaces.
std::string para(const std::string& text)
{
    return "<w:p><w:r><w:t xml:space=\"preserve\">" + text + "</w:t></w:r></w:p>";
}

// A table cell with a width property ahead of its content, which the reader has to step over.
std::string cell(const std::string& content)
{
    return "<w:tc><w:tcPr><w:tcW w:w=\"100\" w:type=\"dxa\"/></w:tcPr>" + content + "</w:tc>";
}

class DocxPart : public testing::TestWithParam<PartCase> { };

// docxDocumentPartText takes the text of the document part itself, not a package.
TEST_P(DocxPart, ReadsByTheRules)
{
    EXPECT_EQ(docxDocumentPartText(GetParam().xml), GetParam().expected);
}

// A deleted paragraph mark joins "one " and "two" into one line, and only moveTo text is read. In
// a table, cells are tab-separated, a nested table's cells join the outer row, and breaks and
// paragraphs inside a cell become spaces, giving "before\na b\tc\td e f". A field keeps its result
// "7" and drops its PAGE instruction, and only mc:Fallback is read. A vanish with w:val="0" stays
// visible. Blank text, another namespace or text that is not XML gives nullopt.
INSTANTIATE_TEST_SUITE_P(Rules, DocxPart,
    testing::Values(
        PartCase { "Symbols", docxPart("<w:p><w:r><w:t>x</w:t><w:sym w:font=\"Symbol\" w:char=\"F061\"/>"
                                       "<w:sym w:font=\"Wingdings\" w:char=\"F04A\"/><w:sym w:font=\"Symbol\" w:char=\"F0B1\"/>"
                                       "<w:sym w:font=\"Arial\" w:char=\"2665\"/><w:noBreakHyphen/><w:softHyphen/><w:t>y</w:t></w:r></w:p>"),
            "xα±♥\u2011y" },
        PartCase { "BreaksAndCarriageReturns",
            docxPart("<w:p><w:r><w:t>a</w:t><w:cr/><w:t>b</w:t><w:br w:type=\"page\"/><w:t>c</w:t></w:r></w:p>"), "a\nb\nc" },
        PartCase { "EmptyParagraphsInsideKept", docxPart(para("a") + "<w:p/>" + para("b")), "a\n\nb" },
        PartCase { "HiddenRunsLeftOut",
            docxPart("<w:p><w:r><w:rPr><w:vanish/></w:rPr><w:t>secret </w:t></w:r>"
                     "<w:r><w:rPr><w:vanish w:val=\"0\"/></w:rPr><w:t>shown</w:t></w:r></w:p>"),
            "shown" },
        PartCase { "DeletedParagraphMarkJoinsTheNext",
            docxPart("<w:p><w:pPr><w:rPr><w:del w:id=\"1\" w:author=\"A\"/></w:rPr></w:pPr><w:r><w:t xml:space=\"preserve\">one </w:t></w:r></w:p>"
                + para("two")),
            "one two" },
        PartCase { "MovedTextReadAtItsNewPlace",
            docxPart("<w:p><w:moveFrom w:id=\"1\"><w:r><w:t>old place</w:t></w:r></w:moveFrom>"
                     "<w:moveTo w:id=\"2\"><w:r><w:t>new place</w:t></w:r></w:moveTo></w:p>"),
            "new place" },
        PartCase { "DeletedRowLeftOut",
            docxPart("<w:tbl><w:tblPr/><w:tblGrid/><w:tr>" + cell(para("kept")) + "</w:tr><w:tr><w:trPr><w:del w:id=\"3\" w:author=\"A\"/></w:trPr>"
                + cell(para("gone")) + "</w:tr></w:tbl>" + para("after")),
            "kept\nafter" },
        PartCase { "CellsOnOneLineNestedTablesFlattened",
            docxPart(para("before") + "<w:tbl><w:tr>" + cell(para("a") + "<w:tbl><w:tr>" + cell(para("b")) + cell(para("c")) + "</w:tr></w:tbl>")
                + cell("<w:p><w:r><w:t>d</w:t><w:br/><w:t>e</w:t></w:r></w:p>" + para("f")) + "</w:tr></w:tbl>"),
            "before\na b\tc\td e f" },
        PartCase { "FieldResultsWithoutInstructions",
            docxPart("<w:p><w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText xml:space=\"preserve\"> PAGE </w:instrText></w:r>"
                     "<w:r><w:fldChar w:fldCharType=\"separate\"/></w:r><w:r><w:t>7</w:t></w:r><w:r><w:fldChar w:fldCharType=\"end\"/></w:r>"
                     "<w:fldSimple w:instr=\"DATE\"><w:r><w:t xml:space=\"preserve\"> today</w:t></w:r></w:fldSimple></w:p>"),
            "7 today" },
        PartCase { "AlternateContentByItsFallback",
            docxPart("<w:p><w:r><mc:AlternateContent><mc:Choice Requires=\"w14\"><w:t>choice</w:t></mc:Choice>"
                     "<mc:Fallback><w:t>fallback</w:t></mc:Fallback></mc:AlternateContent></w:r></w:p>"),
            "fallback" },
        PartCase { "TextBoxesAndNoteMarksLeftOut",
            docxPart("<w:p><w:r><w:t>body</w:t></w:r><w:r><w:drawing><wp:inline><w:txbxContent>" + para("box")
                + "</w:txbxContent></wp:inline></w:drawing></w:r><w:r><w:endnoteReference w:id=\"1\"/></w:r>"
                  "<w:r><w:pict><w:txbxContent>"
                + para("vml box") + "</w:txbxContent></w:pict></w:r></w:p>"),
            "body" },
        PartCase { "ContentControlsAndLinks",
            docxPart("<w:sdt><w:sdtPr><w:alias w:val=\"x\"/><w:placeholder><w:docPart w:val=\"y\"/></w:placeholder></w:sdtPr>"
                     "<w:sdtContent><w:p><w:hyperlink r:id=\"rId5\"><w:r><w:t>link</w:t></w:r></w:hyperlink></w:p></w:sdtContent></w:sdt>"),
            "link" },
        PartCase { "RubyBaseWithoutItsGuide",
            docxPart("<w:p><w:r><w:ruby><w:rubyPr/><w:rt><w:r><w:t>hàn</w:t></w:r></w:rt><w:rubyBase><w:r><w:t>汉</w:t></w:r></w:rubyBase></w:ruby></w:r></w:p>"),
            "汉" },
        PartCase { "AnyPrefix",
            docxPart("<x:p><x:r><x:t>prefixed</x:t><x:tab/><x:t>x</x:t></x:r></x:p>", "x"), "prefixed\tx" },
        PartCase { "StrictNamespace", docxPart(para("strict"), "w", "http://purl.oclc.org/ooxml/wordprocessingml/main"), "strict" },
        PartCase { "BlankIsNothing", docxPart("<w:p/><w:p><w:r><w:t xml:space=\"preserve\">  </w:t><w:tab/></w:r></w:p>"), std::nullopt },
        PartCase { "OtherVocabularyIsNothing", docxPart(para("x"), "w", "urn:example:other"), std::nullopt },
        PartCase { "NotXmlIsNothing", "<w:document", std::nullopt }),
    [](const testing::TestParamInfo<PartCase>& caseInfo) { return std::string(caseInfo.param.name); });

// Wraps a body in a Word 2003 XML root that carries the mso-application processing instruction and
// declares the w, wx and aml namespaces.
std::string word2003(const std::string& body)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?><?mso-application progid=\"Word.Document\"?>"
           "<w:wordDocument xmlns:w=\"http://schemas.microsoft.com/office/word/2003/wordml\""
           " xmlns:wx=\"http://schemas.microsoft.com/office/word/2003/auxHint\" xmlns:aml=\"http://schemas.microsoft.com/aml/2001/core\">"
           "<w:docPr><w:view w:val=\"print\"/></w:docPr><w:body>"
        + body + "</w:body></w:wordDocument>";
}

class Word2003 : public testing::TestWithParam<PartCase> { };

// wordprocessingMLText takes the whole Word 2003 XML text as a string.
TEST_P(Word2003, ReadsByTheRules)
{
    EXPECT_EQ(wordprocessingMLText(GetParam().xml), GetParam().expected);
}

// Revisions and comments arrive as aml:annotation elements told apart by w:type: the deletion and
// the comment drop out and the insertion stays, giving "Keep\tadded". Sections and sub-sections
// read straight through, while footnotes, picture data and the header inside sectPr give nothing,
// leaving "one\ntwo".
INSTANTIATE_TEST_SUITE_P(Rules, Word2003,
    testing::Values(
        PartCase { "RevisionsAndComments",
            word2003("<w:p><w:r><w:t>Keep</w:t><w:tab/></w:r>"
                     "<aml:annotation aml:id=\"1\" w:type=\"Word.Deletion\"><aml:content><w:r><w:delText>gone</w:delText></w:r></aml:content></aml:annotation>"
                     "<aml:annotation aml:id=\"2\" w:type=\"Word.Insertion\"><aml:content><w:r><w:t>added</w:t></w:r></aml:content></aml:annotation>"
                     "<w:r><aml:annotation aml:id=\"3\" w:type=\"Word.Comment\"><aml:content>"
                     "<w:p><w:r><w:t>remark</w:t></w:r></w:p></aml:content></aml:annotation></w:r></w:p>"),
            "Keep\tadded" },
        PartCase { "SectionsWithoutNotesHeadersOrPictures",
            word2003("<wx:sect><w:p><w:r><w:t>one</w:t><w:footnote><w:p><w:r><w:t>note</w:t></w:r></w:p></w:footnote></w:r>"
                     "<w:r><w:pict><w:binData w:name=\"wordml://1.png\">iVBORw0KGgo=</w:binData></w:pict></w:r></w:p>"
                     "<wx:sub-section><w:p><w:r><w:t>two</w:t></w:r></w:p></wx:sub-section>"
                     "<w:sectPr><w:hdr w:type=\"odd\"><w:p><w:r><w:t>header</w:t></w:r></w:p></w:hdr></w:sectPr></wx:sect>"),
            "one\ntwo" },
        // The 2003 reader takes only the 2003 vocabulary, and the reverse.
        PartCase { "OfficeOpenXmlIsNothing", docxPart(para("x")), std::nullopt }),
    [](const testing::TestParamInfo<PartCase>& caseInfo) { return std::string(caseInfo.param.name); });

// The DOCX part reader in turn refuses the Word 2003 vocabulary, even though the body uses the
// same w prefix.
TEST(DocxPart, Word2003IsNothing)
{
    EXPECT_EQ(docxDocumentPartText(word2003(para("x"))), std::nullopt);
}

// Wraps text in office:document-content, office:body and office:text, declaring the office, text,
// table, draw and xlink namespaces the cases use.
std::string odtContent(const std::string& text)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><office:document-content"
           " xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\""
           " xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\""
           " xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\""
           " xmlns:draw=\"urn:oasis:names:tc:opendocument:xmlns:drawing:1.0\""
           " xmlns:xlink=\"http://www.w3.org/1999/xlink\" office:version=\"1.3\"><office:body><office:text>"
        + text + "</office:text></office:body></office:document-content>";
}

class OdtContent : public testing::TestWithParam<PartCase> { };

// odtContentText takes the text of content.xml itself.
TEST_P(OdtContent, ReadsByTheRules)
{
    EXPECT_EQ(odtContentText(GetParam().xml), GetParam().expected);
}

// Runs of spaces and newlines collapse to one space and are trimmed at a paragraph's ends. text:s
// adds its count of spaces, or one without c, and those survive, so "collapse " plus three gives
// four spaces, while "end  " ends as "end". Each table row is one line with tab-separated cells. A
// spanned cell and its covered cell give one entry, breaks and paragraphs in a cell become spaces,
// and an empty last cell leaves a trailing tab. A spreadsheet body gives nothing.
INSTANTIATE_TEST_SUITE_P(Rules, OdtContent,
    testing::Values(
        PartCase { "WhiteSpaceCollapsesSpacesElementsCount",
            odtContent("<text:p>  Two   spaces\n collapse <text:s text:c=\"3\"/>kept<text:s/></text:p><text:p>end  </text:p>"),
            "Two spaces collapse    kept \nend" },
        PartCase { "TabsAndLineBreaks", odtContent("<text:p>a<text:tab/>b<text:line-break/> c</text:p>"), "a\tb\nc" },
        PartCase { "ListsSectionsHeadingsWithoutNumbers",
            odtContent("<text:list><text:list-item><text:p>first</text:p></text:list-item><text:list-item><text:list><text:list-item>"
                       "<text:h text:outline-level=\"2\"><text:number>2.1</text:number>nested</text:h></text:list-item></text:list>"
                       "</text:list-item></text:list><text:section text:name=\"s\"><text:p>in section</text:p></text:section>"),
            "first\nnested\nin section" },
        PartCase { "TablesRowByRow",
            odtContent("<table:table><table:table-column table:number-columns-repeated=\"3\"/><table:table-header-rows><table:table-row>"
                       "<table:table-cell table:number-columns-spanned=\"2\"><text:p>wide</text:p></table:table-cell><table:covered-table-cell/>"
                       "<table:table-cell><text:p>x</text:p></table:table-cell></table:table-row></table:table-header-rows>"
                       "<table:table-row><table:table-cell><text:p>one</text:p><text:p>two</text:p></table:table-cell>"
                       "<table:table-cell><text:p>a<text:line-break/>b</text:p></table:table-cell><table:table-cell/></table:table-row></table:table>"),
            "wide\tx\none two\ta b\t" },
        PartCase { "ChangesNotesAnnotationsFramesLeftOut",
            odtContent("<text:tracked-changes><text:changed-region text:id=\"c1\"><text:deletion><text:p>gone</text:p></text:deletion>"
                       "</text:changed-region></text:tracked-changes><text:p>kept<text:change text:change-id=\"c1\"/>"
                       "<office:annotation><text:p>remark</text:p></office:annotation><text:note><text:note-citation>1</text:note-citation>"
                       "<text:note-body><text:p>note</text:p></text:note-body></text:note><draw:frame><draw:text-box><text:p>box</text:p>"
                       "</draw:text-box></draw:frame></text:p>"),
            "kept" },
        PartCase { "IndexBodyWithoutItsTemplate",
            odtContent("<text:table-of-content><text:table-of-content-source><text:index-title-template>Contents</text:index-title-template>"
                       "</text:table-of-content-source><text:index-body><text:p>Chapter one<text:tab/>1</text:p></text:index-body></text:table-of-content>"),
            "Chapter one\t1" },
        PartCase { "SpansAndLinks", odtContent("<text:p><text:span>bold</text:span> and <text:a xlink:href=\"x\">link</text:a></text:p>"),
            "bold and link" },
        PartCase { "BlankIsNothing", odtContent("<text:p> </text:p><text:p/>"), std::nullopt },
        PartCase { "SpreadsheetIsNothing",
            "<office:document-content xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\""
            " xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\"><office:body><office:spreadsheet><text:p>x</text:p>"
            "</office:spreadsheet></office:body></office:document-content>",
            std::nullopt }),
    [](const testing::TestParamInfo<PartCase>& caseInfo) { return std::string(caseInfo.param.name); });

} // namespace
