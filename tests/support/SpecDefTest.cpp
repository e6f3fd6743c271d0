/*
 * Checks how a definition string becomes a SpecDef and how Format writes it back. Strings go in
 * through the constructor or LoadDefinition, and the results are seen as fields, reached by At,
 * Find or FindByCode, and as formatted text that is compared with a literal. Problems are reported
 * through an Error passed by pointer, which may be null when a test does not look at it. The last
 * test works on single fields, asking them for presets, allowed values and differences; its steps
 * change the same fields, so their order matters.
 */
#include <gtest/gtest.h>

#include <string>

#include "Error.h"
#include "SpecDef.h"
#include "SpecField.h"
#include "SpecForms.h"

namespace
{
// An Error that was never set formats to an empty string, so a row can expect "" and mean that no
// error was raised.
std::string Text(const Error& e)
{
    StrBuf b;
    e.Format(b);
    return b.Text();
}

std::string Formatted(const SpecDef& def)
{
    StrBuf out;
    def.Format(out);
    return out.Text();
}

// Every property a definition string carries.
std::string Describe(const SpecField& f)
{
    // The preset is part of this text although Differs ignores it, so comparing two descriptions
    // also catches a preset lost on the way through Format.
    return std::string(f.tag.Text()) + " code " + std::to_string(f.code) + " " + f.DataTypeName() +
           " " + f.OptName() + " " + f.TypeName() + " words " + std::to_string(f.words) + "/" +
           std::to_string(f.maxwords) + " len " + std::to_string(f.len) + " seq " +
           std::to_string(f.seq) + " pre '" + f.preset.Text() + "' val '" + f.values.Text() + "'";
}
} // namespace

TEST(SpecDef, FlagsBecomeOptionsAndFormatCanonically)
{
    Error e;
    // Neither element has an opt item, so the flags choose the option: rq with ro gives the key
    // option, ro alone gives always.
    SpecDef def("Client;code:301;rq;ro;len:32;;Update;code:302;type:date;ro;fmt:R;len:20;;", "",
                &e);
    ASSERT_FALSE(e.Test()) << Text(e);
    ASSERT_EQ(def.Count(), 2);
    EXPECT_EQ(def.At(0)->opt, SDO_KEY);
    EXPECT_TRUE(def.At(0)->IsRequired() && def.At(0)->IsReadOnly());
    EXPECT_EQ(def.At(1)->opt, SDO_ALWAYS);
    EXPECT_STREQ(def.At(1)->TypeName(), "R");
    EXPECT_EQ(def.At(1)->index, 1);
    // Format uses its own order of items: Update's ro stood before fmt and now follows it. A key
    // field is written with its two flags and no opt item, while always is spelled out.
    EXPECT_EQ(Formatted(def), "Client;code:301;rq;ro;len:32;;"
                              "Update;code:302;type:date;opt:always;fmt:R;ro;len:20;;");

    // Each option alone, and the flags on explicit options.
    struct Row
    {
        const char* element;
        int opt;
        // The flags written follow from the option, not from the input: once gains an ro that was
        // not given, and default loses the one that was.
        const char* written;
    } rows[] = {
        {"A;;", SDO_OPTIONAL, "A;;"},
        {"A;rq;;", SDO_REQUIRED, "A;opt:required;rq;;"},
        {"A;ro;;", SDO_ALWAYS, "A;opt:always;ro;;"},
        {"A;opt:required;ro;;", SDO_KEY, "A;rq;ro;;"},
        {"A;opt:once;;", SDO_ONCE, "A;opt:once;ro;;"},
        {"A;opt:default;ro;;", SDO_DEFAULT, "A;opt:default;;"},
        {"A;opt:key;;", SDO_KEY, "A;rq;ro;;"},
    };
    for (const Row& r : rows)
    {
        SpecDef one(r.element, "", nullptr);
        ASSERT_EQ(one.Count(), 1) << r.element;
        EXPECT_EQ(one.At(0)->opt, r.opt) << r.element;
        EXPECT_EQ(Formatted(one), r.written) << r.element;
    }
}

TEST(SpecDef, ServerDefinitionsSurviveFormatAndReload)
{
    for (const SpecForms::Kind& k : SpecForms::kKinds)
    {
        Error e;
        SpecDef first(k.definition, "", &e);
        ASSERT_FALSE(e.Test()) << k.name << ": " << Text(e);
        std::string written = Formatted(first);

        SpecDef second(written.c_str(), "", &e);
        ASSERT_FALSE(e.Test()) << k.name << ": " << Text(e);
        ASSERT_EQ(second.Count(), first.Count()) << k.name;
        for (int i = 0; i < first.Count(); ++i)
        {
            EXPECT_EQ(Describe(*second.At(i)), Describe(*first.At(i))) << k.name;
            EXPECT_FALSE(second.At(i)->Differs(*first.At(i))) << k.name;
        }
        // The table's strings need not be in canonical order, so they are not compared with the
        // output. The first Format settles the order, and a second pass must then reproduce that
        // text exactly.
        EXPECT_EQ(Formatted(second), written) << k.name;
    }

    // Loading again appends; codes equal to positions are left out.
    SpecDef twice;
    // No code is given, so A, B and C get their positions 0, 1 and 2. The second load goes on
    // counting from the first, which is why C has code 2 and is still written without one.
    twice.LoadDefinition("A;;B;type:line;;", nullptr);
    twice.LoadDefinition("C;;", nullptr);
    EXPECT_EQ(Formatted(twice), "A;;B;type:line;;C;;");
    EXPECT_EQ(Describe(*twice.At(2)),
              "C code 2 word optional normal words 1/0 len 0 seq 0 pre '' val ''");
}

TEST(SpecDef, BadDefinitionsStopAfterTheElement)
{
    struct Row
    {
        const char* definition;
        const char* error; // "" for none
        // The element with the error still counts. In the first row A stays, with the len that
        // follows its bad type, and B is never loaded.
        int fields;
        // For the oversized numbers, 258 - 256 leaves words 2 and 70000 - 65536 leaves len 4464. A
        // seq without digits becomes 0 and is not written.
        const char* written;
    } rows[] = {
        {"A;type:blob;len:5;;B;;", "Unknown type 'blob' for field 'A'.", 1, "A;len:5;;"},
        {"A;;B;opt:sometimes;;C;;", "Unknown option 'sometimes' for field 'B'.", 2, "A;;B;;"},
        {"A;type;;", "Unknown type '' for field 'A'.", 1, "A;;"},
        // Formats and keys nobody knows are ignored.
        {"A;fmt:X;colour:red;len:7;;", "", 1, "A;len:7;;"},
        // Numbers read their leading digits; 8 and 16 bits keep their low bits.
        {"A;code:12abc;words:258;len:70000;seq:x;;", "", 1, "A;code:12;words:2;len:4464;;"},
        // The last element may lack its closing item; a key may lack a value.
        {"A;;B;type:text;rq", "", 2, "A;;B;type:text;opt:required;rq;;"},
        {"Q;pre:a:b;val:x/y;;", "", 1, "Q;pre:a:b;val:x/y;;"},
        {"", "", 0, ""},
    };
    for (const Row& r : rows)
    {
        // Each row needs its own Error, since a load that is handed an already failed one adds no
        // fields.
        Error e;
        SpecDef def(r.definition, "", &e);
        EXPECT_EQ(Text(e), r.error) << r.definition;
        EXPECT_EQ(def.Count(), r.fields) << r.definition;
        EXPECT_EQ(Formatted(def), r.written) << r.definition;
    }

    // A failed error before the load keeps the definition empty.
    Error before;
    before.AddText(E_FAILED, "earlier");
    SpecDef none("A;;", "", &before);
    EXPECT_EQ(none.Count(), 0);
}

TEST(SpecDef, LookupsByNameAndCode)
{
    SpecDef def(SpecForms::Definition("client"), "", nullptr);
    Error e;
    // Find ignores case: the definition spells this tag SubmitOptions.
    ASSERT_NE(def.Find(StrPtr("submitoptions"), &e), nullptr);
    EXPECT_EQ(def.Find(StrPtr("submitoptions"), &e)->code, 313);
    EXPECT_EQ(def.FindByCode(311, &e), def.Find(StrPtr("View"), &e));
    EXPECT_FALSE(e.Test());

    EXPECT_EQ(def.Find(StrPtr("Colour"), &e), nullptr);
    EXPECT_EQ(Text(e), "Unknown field name 'Colour'.");
    // A new Error keeps the failed name lookup above out of the text expected for the code lookup.
    Error e2;
    EXPECT_EQ(def.FindByCode(999, &e2), nullptr);
    EXPECT_EQ(Text(e2), "Can't find numbered field in spec.");
    EXPECT_EQ(def.At(def.Count()), nullptr);

    SpecField* added = def.Add(StrPtr("Extra"));
    EXPECT_EQ(added->index, def.Count() - 1);
    // The client definition has 12 fields, so the added one gets index 12 and the same number as
    // its code, unrelated to the 300s around it.
    EXPECT_EQ(added->code, def.Count() - 1);
    EXPECT_EQ(added->words, 1);

    Error e3;
    added->SetFmt("wide", &e3);
    EXPECT_EQ(Text(e3), "Unknown type 'wide' for field 'Extra'.");
    added->SetFmt("I", &e3);
    EXPECT_STREQ(added->TypeName(), "I");
}

TEST(SpecField, PresetsAndChoices)
{
    SpecDef def("Status;type:select;pre:open,fix/closed,new/suspended;val:open/suspended/closed;;"
                "User;pre:$user;;",
                "", nullptr);
    SpecField* status = def.At(0);
    SpecField* user = def.At(1);
    struct Row
    {
        SpecField* field;
        // Null and "" both ask for the plain entry, here open. A token is matched with its case,
        // so fix finds closed but Fix finds nothing.
        const char* token;
        const char* preset;
    } rows[] = {
        {status, nullptr, "open"},    {status, "", "open"}, {status, "fix", "closed"},
        {status, "new", "suspended"}, {status, "Fix", ""},  {status, "other", ""},
        {user, nullptr, "$user"},     {user, "fix", ""},
    };
    for (const Row& r : rows)
        EXPECT_STREQ(r.field->GetPreset(r.token).Text(), r.preset) << (r.token ? r.token : "null");

    // A select without a plain entry has no default.
    status->SetPreset(StrPtr("fix/closed"));
    EXPECT_STREQ(status->GetPreset().Text(), "");

    struct Check
    {
        const char* value;
        bool ok;
        const char* stored;
    } checks[] = {
        {"open", true, "open"},  {"CLOSED", true, "closed"},    {"Suspended", true, "suspended"},
        {"clos", false, "clos"}, {"closedx", false, "closedx"}, {"", false, ""},
    };
    for (const Check& c : checks)
    {
        // CheckValue may rewrite its argument to the spelling in the val list, so it needs a
        // buffer of its own. A refused value is left as it was.
        StrBuf v(c.value);
        EXPECT_EQ(status->CheckValue(v), c.ok) << c.value;
        EXPECT_STREQ(v.Text(), c.stored) << c.value;
    }
    // Fields that are not selects, and selects without choices, take anything.
    StrBuf any("whatever");
    EXPECT_TRUE(user->CheckValue(any));
    // The choices stay cleared for the comparisons below, which depend on this field having none.
    status->values.Clear();
    EXPECT_TRUE(status->CheckValue(any));

    SpecDef other("Status;type:select;pre:x;val:open/closed;;", "", nullptr);
    EXPECT_TRUE(other.At(0)->Differs(*def.At(0)));
    // With both lists empty only the presets still differ, x here and fix/closed in the other
    // field.
    other.At(0)->values.Clear();
    EXPECT_FALSE(other.At(0)->Differs(*def.At(0))); // presets do not count
}
