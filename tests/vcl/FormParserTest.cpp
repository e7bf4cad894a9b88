/*
 * Checks ParseFormDescription, which turns the text of a form description into a tree of objects
 * with properties, typed values and children. One test reads a full example field by field; others
 * put short texts through valueOf, for the value of a single property, or errorOf, for the message
 * of a failed parse. Objects, properties and values carry the line they began on, and the tests
 * check those numbers closely, so the line breaks in the texts matter as much as their content.
 */
#include "FormParser.h"

#include "Exceptions.h"

#include <gtest/gtest.h>

namespace {

const char* const kExample = R"(inherited frmRelPedParcAtend: TfrmRelPedParcAtend
  Left = 300
  Caption = 'Pedido Parcialmente Atendido '
  Font.Style = [fsBold]
  Color = $00E1FFFF
  Ratio = 1.5
  Visible = True
  HelpFile = 'PEDHelp.hlp'
  Hint = 'Data pedido inicial deve ser informada' + #13#10 + 'x'#231'o'
  Messages.Strings = (
    'Arq_Rel_Err|O arquivo contendo a defini'#231#227'o do relat'#243'rio ...'
    'NovoCaption|T'#237'tulo do relat'#243'rio')
  ParamData = <
    item
      DataType = ftString
      Name = 'P_CDFILIAL'
      ParamType = ptUnknown
    end
    item
      Name = 'P_TCDFILIAL'
    end>
  Glyph.Data = {
    36030000424D3603
    0000}
  DataSource = dtsFilial
  ADOConnection = dtmDBGeral.adcGeral
  OnExit = medCdFilialExit
  object panFilial: TPanel
    Left = 5
    object lblFilial: TLabel
    end
  end
  inherited lblCodTela: TLabel
    Width = 52
  end
end
)";

using Kind = FormValue::Kind;

// The value of P in a one-property form.
FormValue valueOf(const std::string& text)
{
    const FormObject form = ParseFormDescription("object a: TA\n  P = " + text + "\nend\n", "V.dfm");
    // An EXPECT, because the ASSERT macros return without a value and cannot be used in a function
    // that returns one. The next line therefore has to deal with an empty list itself.
    EXPECT_EQ(form.Properties.size(), 1u) << text;
    return form.Properties.empty() ? FormValue() : form.Properties[0].Value;
}

// Gives back the parser's message, so a whole table of faults can be compared as plain strings.
// Only EReadError is caught; another exception type passes through and fails the test.
std::string errorOf(const std::string& text, const std::string& fileName)
{
    try {
        ParseFormDescription(text, fileName);
    } catch (const EReadError& e) {
        return e.Message();
    }
    // A text that parses by mistake yields this string, which matches no expected message and so
    // shows up as a failure.
    return "(no error)";
}

} // namespace

TEST(FormParser, ReadsTheWholeTree)
{
    const FormObject form = ParseFormDescription(kExample, "Cli_Ped03400.dfm");
    EXPECT_EQ(form.ObjectKind, FormObject::Kind::Inherited);
    EXPECT_EQ(form.Name, "frmRelPedParcAtend");
    EXPECT_EQ(form.ClassName, "TfrmRelPedParcAtend");
    EXPECT_EQ(form.Line, 1);

    const auto& p = form.Properties;
    // Fatal on a mismatch, because the checks below index up to p[13].
    ASSERT_EQ(p.size(), 14u);
    const char* const names[] = {
        "Left", "Caption",          "Font.Style", "Color",      "Ratio",      "Visible",       "HelpFile",
        "Hint", "Messages.Strings", "ParamData",  "Glyph.Data", "DataSource", "ADOConnection", "OnExit"};
    // The gaps come from values that span lines: the list takes 10 to 12, so the next property is
    // on 13, and the collection runs to 21, so Glyph.Data is on 22.
    const int lines[] = {2, 3, 4, 5, 6, 7, 8, 9, 10, 13, 22, 25, 26, 27};
    for (size_t i = 0; i < std::size(names); ++i) {
        EXPECT_EQ(p[i].Name, names[i]);
        EXPECT_EQ(p[i].Line, lines[i]) << names[i];
        // A value carries its own line. Here it equals the property's, as each value opens on the
        // line of its name.
        EXPECT_EQ(p[i].Value.Line, lines[i]) << names[i];
    }

    EXPECT_EQ(p[0].Value.ValueKind, Kind::Integer);
    EXPECT_EQ(p[0].Value.Integer, 300);
    EXPECT_EQ(p[1].Value.ValueKind, Kind::String);
    EXPECT_EQ(p[1].Value.String, "Pedido Parcialmente Atendido ");
    EXPECT_EQ(p[2].Value.ValueKind, Kind::Set);
    EXPECT_EQ(p[2].Value.Set, std::vector<AnsiString>{"fsBold"});
    EXPECT_EQ(p[3].Value.ValueKind, Kind::Integer);
    // A '$' marks hexadecimal, and the result is an ordinary Integer; nothing records which
    // notation was used.
    EXPECT_EQ(p[3].Value.Integer, 0x00E1FFFF);
    EXPECT_EQ(p[4].Value.ValueKind, Kind::Float);
    EXPECT_DOUBLE_EQ(p[4].Value.Float, 1.5);
    EXPECT_EQ(p[5].Value.ValueKind, Kind::Ident);
    // True is not turned into a boolean: the parser keeps a bare word as an identifier, with its
    // spelling in String.
    EXPECT_EQ(p[5].Value.String, "True");
    // The '+' joins the pieces, #13#10 gives the two bytes CR and LF, and #231 gives the single
    // byte E7.
    EXPECT_EQ(p[7].Value.String, "Data pedido inicial deve ser informada\r\nx\xE7o");

    const FormValue& strings = p[8].Value;
    ASSERT_EQ(strings.ValueKind, Kind::List);
    // Each line of the list is one item, although an item is itself built from several quoted
    // pieces and byte codes that touch.
    ASSERT_EQ(strings.List.size(), 2u);
    EXPECT_EQ(strings.List[0].ValueKind, Kind::String);
    EXPECT_EQ(strings.List[0].String, "Arq_Rel_Err|O arquivo contendo a defini\xE7\xE3o do relat\xF3rio ...");
    EXPECT_EQ(strings.List[0].Line, 11);
    EXPECT_EQ(strings.List[1].String, "NovoCaption|T\xEDtulo do relat\xF3rio");
    EXPECT_EQ(strings.List[1].Line, 12);

    const FormValue& params = p[9].Value;
    ASSERT_EQ(params.ValueKind, Kind::Collection);
    ASSERT_EQ(params.Items.size(), 2u);
    // An item's line is that of the word "item", not of its first property, which stands one line
    // lower.
    EXPECT_EQ(params.Items[0].Line, 14);
    ASSERT_EQ(params.Items[0].Properties.size(), 3u);
    EXPECT_EQ(params.Items[0].Properties[0].Name, "DataType");
    EXPECT_EQ(params.Items[0].Properties[0].Value.String, "ftString");
    EXPECT_EQ(params.Items[0].Properties[1].Value.String, "P_CDFILIAL");
    EXPECT_EQ(params.Items[0].Properties[1].Line, 16);
    EXPECT_EQ(params.Items[1].Line, 19);
    // The "end>" closes the item and the collection together, without a space between them.
    ASSERT_EQ(params.Items[1].Properties.size(), 1u);
    EXPECT_EQ(params.Items[1].Properties[0].Value.String, "P_TCDFILIAL");

    EXPECT_EQ(p[10].Value.ValueKind, Kind::Binary);
    // The length is given because the data holds zero bytes, at which a plain C string would end.
    // The digits of both lines are joined: eight bytes from the first and two from the second.
    EXPECT_EQ(p[10].Value.Binary, std::string("\x36\x03\x00\x00\x42\x4D\x36\x03\x00\x00", 10));
    EXPECT_EQ(p[11].Value.String, "dtsFilial");
    EXPECT_EQ(p[12].Value.ValueKind, Kind::Ident);
    // A dotted name stays one identifier; splitting it into owner and component is not done here.
    EXPECT_EQ(p[12].Value.String, "dtmDBGeral.adcGeral");
    EXPECT_EQ(p[13].Value.String, "medCdFilialExit");

    // Nested objects go to Children and are not counted among the 14 properties. lblFilial belongs
    // to panFilial, so only two are direct children.
    ASSERT_EQ(form.Children.size(), 2u);
    const FormObject& panel = form.Children[0];
    EXPECT_EQ(panel.ObjectKind, FormObject::Kind::Object);
    EXPECT_EQ(panel.Name, "panFilial");
    EXPECT_EQ(panel.ClassName, "TPanel");
    EXPECT_EQ(panel.Line, 28);
    ASSERT_EQ(panel.Properties.size(), 1u);
    EXPECT_EQ(panel.Properties[0].Value.Integer, 5);
    ASSERT_EQ(panel.Children.size(), 1u);
    EXPECT_EQ(panel.Children[0].Name, "lblFilial");
    EXPECT_EQ(panel.Children[0].Line, 30);
    EXPECT_TRUE(panel.Children[0].Properties.empty());

    const FormObject& codTela = form.Children[1];
    // The keyword is kept for each object, so an inherited child can be told from one newly
    // declared in the form.
    EXPECT_EQ(codTela.ObjectKind, FormObject::Kind::Inherited);
    EXPECT_EQ(codTela.Name, "lblCodTela");
    EXPECT_EQ(codTela.Line, 33);
    ASSERT_EQ(codTela.Properties.size(), 1u);
    EXPECT_EQ(codTela.Properties[0].Value.Integer, 52);
}

TEST(FormParser, CountsLinesTheSameWithCrLf)
{
    std::string crlf;
    for (const char* c = kExample; *c; ++c)
        crlf += *c == '\n' ? "\r\n" : std::string(1, *c);
    const FormObject form = ParseFormDescription(crlf, "Cli_Ped03400.dfm");
    // The CR LF in this value comes from #13#10, so it must be the same whichever line ends the
    // text uses.
    EXPECT_EQ(form.Properties[7].Value.String, "Data pedido inicial deve ser informada\r\nx\xE7o");
    EXPECT_EQ(form.Properties[8].Value.List[1].Line, 12);
    // Lines after the list, the collection and the binary block are checked because a miscount
    // inside one of them would shift all that follows.
    EXPECT_EQ(form.Properties[11].Line, 25);
    EXPECT_EQ(form.Children[1].Line, 33);
}

TEST(FormParser, DecodesStrings)
{
    struct StringCase {
        const char* written;
        // A std::string and not a C string, so that the row for #0 can hold one zero byte and be
        // compared at its full length.
        std::string bytes;
    };
    // Inside quotes a doubled quote stands for one, so '''' is a single quote character: the outer
    // two delimit, the inner two make one. Codes after '#' are decimal, and leading zeros do not
    // matter: #065 is 'A'. A '+' may end a line or begin the next.
    const StringCase cases[] = {
        {"'abc'", "abc"},
        {"''", ""},
        {"'it''s'", "it's"},
        {"''''", "'"},
        {"'  trailing  '", "  trailing  "},
        {"#231", "\xE7"},
        {"#065#066", "AB"},
        {"#0", std::string("\0", 1)},
        {"#255", "\xFF"},
        {"'x'#231'o'", "x\xE7o"},
        {"'T'#237'tulo do relat'#243'rio'", "T\xEDtulo do relat\xF3rio"},
        {"'a' +\n    'b'", "ab"},
        {"'a'\n    + #13#10 +\n    'c'", "a\r\nc"},
        {"'a'+'b'+'c'", "abc"},
        {"'raw \xE7 byte'", "raw \xE7 byte"},
    };
    for (const auto& c : cases) {
        const FormValue value = valueOf(c.written);
        EXPECT_EQ(value.ValueKind, Kind::String) << c.written;
        EXPECT_EQ(value.String, c.bytes) << c.written;
        EXPECT_EQ(value.Line, 2) << c.written;
    }
}

TEST(FormParser, ReadsNumbersSetsAndEmptyContainers)
{
    EXPECT_EQ(valueOf("-5").Integer, -5);
    EXPECT_EQ(valueOf("+7").Integer, 7);
    EXPECT_EQ(valueOf("$FF").Integer, 255);
    EXPECT_EQ(valueOf("-$10").Integer, -16);
    // Sixteen hex digits fill all 64 bits, and the pattern is taken as signed, so the result is -1
    // and not an error. One digit more is out of range, as the error table shows.
    EXPECT_EQ(valueOf("$FFFFFFFFFFFFFFFF").Integer, -1);
    // The digits alone are one more than the largest long long, so the sign has to be taken into
    // account before the range check.
    EXPECT_EQ(valueOf("-9223372036854775808").Integer, std::numeric_limits<long long>::min());
    EXPECT_EQ(valueOf("-2.5E3").ValueKind, Kind::Float);
    EXPECT_DOUBLE_EQ(valueOf("-2.5E3").Float, -2500.0);
    // An exponent is enough to make a number a Float, even without a decimal point.
    EXPECT_DOUBLE_EQ(valueOf("1e-2").Float, 0.01);
    EXPECT_EQ(valueOf("[fsBold, fsItalic,fsUnderline]").Set,
              (std::vector<AnsiString>{"fsBold", "fsItalic", "fsUnderline"}));

    // Each bracket pair sets its own kind even with nothing inside, so an empty set, collection or
    // binary value can still be told apart.
    const FormValue emptySet = valueOf("[]");
    EXPECT_EQ(emptySet.ValueKind, Kind::Set);
    EXPECT_TRUE(emptySet.Set.empty());
    const FormValue emptyCollection = valueOf("<>");
    EXPECT_EQ(emptyCollection.ValueKind, Kind::Collection);
    EXPECT_TRUE(emptyCollection.Items.empty());
    const FormValue emptyBinary = valueOf("{}");
    EXPECT_EQ(emptyBinary.ValueKind, Kind::Binary);
    EXPECT_TRUE(emptyBinary.Binary.empty());

    // Whitespace separates list items; only touching pieces make one string.
    const FormValue list = valueOf("('a' 'b''c' 12 x.y [] (inner))");
    // The six items are two strings, a number, an identifier, an empty set and a nested list.
    // 'b''c' is one item with a quote in it, not two.
    ASSERT_EQ(list.List.size(), 6u);
    EXPECT_EQ(list.List[1].String, "b'c");
    EXPECT_EQ(list.List[2].Integer, 12);
    EXPECT_EQ(list.List[3].String, "x.y");
    EXPECT_EQ(list.List[4].ValueKind, Kind::Set);
    EXPECT_EQ(list.List[5].List[0].String, "inner");
}

TEST(FormParser, KeywordsIgnoreCaseAndNameProperties)
{
    // What follows decides the meaning: "Inline =" is a property, while "INLINE fr:" opens a
    // child. The last END has no line break after it and must still close the form.
    const FormObject form = ParseFormDescription("OBJECT f: TF\n"
                                                 "  Inline = True\n"
                                                 "  INLINE fr: TFrame\n"
                                                 "  End\n"
                                                 "END",
                                                 "K.dfm");
    EXPECT_EQ(form.ObjectKind, FormObject::Kind::Object);
    ASSERT_EQ(form.Properties.size(), 1u);
    // Only keywords are matched without regard to case; the name keeps the spelling it was written
    // with.
    EXPECT_EQ(form.Properties[0].Name, "Inline");
    ASSERT_EQ(form.Children.size(), 1u);
    EXPECT_EQ(form.Children[0].ObjectKind, FormObject::Kind::Inline);
    EXPECT_EQ(form.Children[0].Line, 3);
}

TEST(FormParser, NamesFileAndLineOfEachError)
{
    struct ErrorCase {
        const char* text;
        const char* message;
    };
    // Most messages name the line of the token at fault, but a missing 'end' names the line that
    // opened the object, and an unterminated binary value or an odd digit count names the line of
    // its '{'. A wrong hex character is named on its own line, one below the brace in that row.
    const ErrorCase cases[] = {
        {"", "X.dfm, line 1: expected 'object', 'inherited' or 'inline', found end of file"},
        {"\n\nform a: TA\nend", "X.dfm, line 3: expected 'object', 'inherited' or 'inline', found 'form'"},
        {"object TFoo\n  Left = 1\nend", "X.dfm, line 1: expected 'Name: ClassName' after 'object'"},
        {"object a:\n  Left = 1\nend", "X.dfm, line 1: expected 'Name: ClassName' after 'object'"},
        {"object a: TA\n  Left = 1\n  Captoin 'x'\nend", "X.dfm, line 3: expected '=' after property name 'Captoin'"},
        {"object a: TA\n  Left = 1\n  Caption = 'abc\nend\n", "X.dfm, line 3: unterminated string"},
        {"object a: TA\n  Caption = 'abc", "X.dfm, line 2: unterminated string"},
        {"object a: TA\n  object panFilial: TPanel\n    Left = 5\n  \n\n",
         "X.dfm, line 3: missing 'end' for object 'panFilial'"},
        {"object a: TA\n  Caption = 'a'#300\nend", "X.dfm, line 2: byte escape #300 out of range"},
        {"object a: TA\n  Caption = 'a'#\nend", "X.dfm, line 2: expected a decimal byte code after '#'"},
        {"object a: TA\n  Left = 1\n  Data = {\n    ABC\n  }\nend",
         "X.dfm, line 3: odd number of hex digits in binary value"},
        {"object a: TA\n  Data = {\n    0AG0\n  }\nend", "X.dfm, line 3: invalid character 'G' in binary value"},
        {"object a: TA\n  Data = {\n    0A", "X.dfm, line 2: unterminated binary value"},
        {"object a: TA\nend\nobject b: TB\nend\n", "X.dfm, line 3: unexpected text after the final 'end': 'object'"},
        {"object a: TA\n  Left = @\nend", "X.dfm, line 2: unknown token '@'"},
        {"object a: TA\n  Left = 1\x01\nend", "X.dfm, line 2: unknown token #1"},
        {"object a: TA\n  Caption =\nend", "X.dfm, line 3: expected a value for property 'Caption', found 'end'"},
        {"object a: TA\n  Hint = 'a' +\n    5\nend", "X.dfm, line 3: expected a string after '+', found '5'"},
        {"object a: TA\n  Style = [a b]\nend", "X.dfm, line 2: expected ',' or ']' in set, found 'b'"},
        {"object a: TA\n  Lines.Strings = (\n    'a'\n",
         "X.dfm, line 3: missing ')' for the list of property 'Lines.Strings'"},
        {"object a: TA\n  Items = <\n    item\n      X = 1\n    end\n  >5\nend",
         "X.dfm, line 6: expected a property, an object or 'end' in object 'a', found '5'"},
        {"object a: TA\n  Items = <\n    Name = 1\n  >\nend",
         "X.dfm, line 3: expected 'item' or '>' in collection, found 'Name'"},
        {"object a: TA\n  Left = 99999999999999999999\nend", "X.dfm, line 2: number 99999999999999999999 out of range"},
        {"object a: TA\n  Left = $1FFFFFFFFFFFFFFFF\nend", "X.dfm, line 2: integer $1FFFFFFFFFFFFFFFF out of range"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(errorOf(c.text, "X.dfm"), c.message) << c.text;

    EXPECT_EQ(errorOf("object frm: TF\n  Captoin\nend", "Cli_Ped03400.dfm"),
              "Cli_Ped03400.dfm, line 3: expected '=' after property name 'Captoin'");
}

TEST(FormParser, RefusesNestingTooDeepForTheStack)
{
    const std::string deepList = "object a: TA\n  P = " + std::string(100000, '(') + "\nend";
    EXPECT_EQ(errorOf(deepList, "D.dfm"), "D.dfm, line 2: nesting deeper than 200 levels");

    std::string deepObjects;
    for (int i = 0; i < 100000; ++i)
        deepObjects += "object a: TA\n";
    EXPECT_EQ(errorOf(deepObjects, "D.dfm"), "D.dfm, line 201: nesting deeper than 200 levels");
}
