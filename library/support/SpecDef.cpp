/*
 * Turns a definition string into a list of fields and uses that list to move values between form
 * text and a SpecData. Loading lets each new field parse its own element. Reading takes tags and
 * values from a SpecTokenizer, looks up the tag and passes the values on one at a time, while
 * writing and extracting walk the fields in definition order. An Error passed in should hold
 * nothing above E_INFO, since loading and reading take that as a failure of their own.
 */
#include "SpecDef.h"

#include "Error.h"
#include "IntArray.h"
#include "MsgParse.h"
#include "SpecData.h"
#include "SpecField.h"
#include "SpecTokenizer.h"
#include "StrDict.h"

SpecDef::SpecDef(const char* def, const char* text, Error* e)
{
    SetComment(text);
    LoadDefinition(def, e);
}

SpecDef::~SpecDef()
{
    for (int i = 0; i < fields.Count(); ++i)
        delete static_cast<SpecField*>(fields.At(i));
}

SpecField* SpecDef::At(int i) const
{
    return static_cast<SpecField*>(fields.At(i));
}

SpecField* SpecDef::Add(const StrPtr& tag)
{
    SpecField* f = new SpecField;
    f->tag.Set(tag);
    // Format leaves out a code that equals the position, so a field without a code must start with
    // its position as code to read back the same. ReadForm counts values by index.
    f->index = f->code = fields.Count();
    f->words = 1;
    fields.Put(f);
    return f;
}

void SpecDef::LoadDefinition(const char* def, Error* e)
{
    // The loop below stops on the severity in e, so a caller passing null still needs an Error
    // here.
    Error local;
    if (!e) e = &local;
    definition.Set(def ? def : "");
    if (e->GetSeverity() > E_INFO) return;
    // Parse writes terminators into the text it reads, so it runs on the definition buffer and
    // returns the start of the next element.
    char* rest = definition.Text();
    while (*rest)
    {
        SpecField* f = Add(StrPtr("tag"));
        rest = f->Parse(rest, e);
        if (e->GetSeverity() > E_INFO) return;
    }
}

void SpecDef::Format(StrBuf& out) const
{
    out.Clear();
    for (int i = 0; i < Count(); ++i)
        At(i)->Format(out, i);
}

SpecField* SpecDef::Find(const StrPtr& name, Error* e) const
{
    for (int i = 0; i < Count(); ++i)
        if (!StrPtr::CompareNoCase(At(i)->tag.Text(), name.Text())) return At(i);
    if (e) e->AddId(MsgParse::FieldUnknown) << name;
    return nullptr;
}

SpecField* SpecDef::FindByCode(int code, Error* e) const
{
    for (int i = 0; i < Count(); ++i)
        if (At(i)->code == code) return At(i);
    if (e) e->AddId(MsgParse::NoNumberedField);
    return nullptr;
}

void SpecDef::ReadForm(const char* text, SpecData* data, Error* e, bool validate)
{
    Error local;
    if (!e) e = &local;
    IntArray counts;
    SpecTokenizer tokens(text);
    StrBuf token;

    int r = tokens.Next(SpecTokenizer::kLines, token, e);
    while (r == SpecTokenizer::kTag)
    {
        SpecField* f = Find(token, e);
        if (!f) break;
        // The tokenizer hands out a tag before it reads what follows, so the field found can still
        // decide how its value is read.
        int mode = f->IsText() ? SpecTokenizer::kBlock : SpecTokenizer::kLines;
        while ((r = tokens.Next(mode, token, e)) == SpecTokenizer::kValue)
        {
            // Counts run over the whole form: a list tag that appears twice goes on numbering
            // where it stopped, and a single-value field refuses its second value.
            int& n = counts[f->index];
            if (n && !f->IsList())
            {
                e->AddId(MsgParse::FieldTooMany) << f->tag;
                break;
            }
            if (validate && !f->CheckValue(token))
            {
                e->AddId(MsgParse::FieldBadValue) << f->tag << f->values;
                break;
            }
            // CheckValue may have rewritten the token, so a select value is stored as the
            // definition spells it.
            data->SetLine(f, n, &token, e);
            if (e->GetSeverity() > E_INFO) break;
            ++n;
            if (f->IsText()) break; // the block was the one value
        }
        // After a text block r is still kValue, and the next tag is fetched just as after
        // kValuesDone.
        if (r == SpecTokenizer::kEnd || e->GetSeverity() > E_INFO) break;
        r = tokens.Next(SpecTokenizer::kLines, token, e);
    }

    if (e->GetSeverity() > E_INFO)
    {
        tokens.ReportLine(e);
        return;
    }
    if (!validate) return;
    for (int i = 0; i < Count(); ++i)
    {
        SpecField* f = At(i);
        if (f->IsRequired() && !counts[f->index])
        {
            e->AddId(MsgParse::FieldMissing) << f->tag;
            return;
        }
    }
}

void SpecDef::WriteForm(SpecData* data, StrBuf& out)
{
    out.Set(comment);
    for (int i = 0; i < Count(); ++i)
    {
        SpecField* f = At(i);
        const char* note = nullptr;
        StrPtr* value = data->GetLine(f, 0, &note);
        // A field without a value is left out, except that one with the default option still gets
        // its bare tag.
        if (!value && f->opt != SDO_DEFAULT) continue;
        if (out.Length()) out.Append("\n", 1);

        if (f->IsList())
        {
            out << f->tag << ":\n";
            // GetLine's result lasts only until the next call, so each value is written before the
            // next is asked for.
            for (int j = 0; value; value = data->GetLine(f, ++j, &note))
            {
                out << "\t" << value;
                if (note) out << "\t# " << note;
                out.Append("\n", 1);
            }
        }
        else if (f->IsText())
        {
            out << f->tag << ":\n";
            if (!value) continue;
            const char* p = value->Text();
            const char* end = value->End();
            // Each line gets one tab and a newline, even a last line that had none: "a\nb" becomes
            // "\ta\n\tb\n".
            while (p < end)
            {
                const char* nl = static_cast<const char*>(memchr(p, '\n', size_t(end - p)));
                const char* lineEnd = nl ? nl : end;
                out << "\t";
                out.Append(p, int(lineEnd - p));
                out.Append("\n", 1);
                p = nl ? nl + 1 : end;
            }
        }
        else
        {
            out << f->tag << ":";
            if (value) out << "\t" << value;
            if (note) out << "\t# " << note;
            out.Append("\n", 1);
        }
    }
}

void SpecDef::Extract(SpecData* data, StrDict& dict)
{
    for (int i = 0; i < Count(); ++i)
    {
        SpecField* f = At(i);
        if (f->IsList())
        {
            // The first null ends the list, so two values of View go in as View0 and View1.
            int j = 0;
            for (StrPtr* v = data->GetLine(f, j, nullptr); v; v = data->GetLine(f, ++j, nullptr))
                dict.PutAt(f->tag, j, *v);
        }
        else if (StrPtr* v = data->GetLine(f, 0, nullptr))
            dict.Put(f->tag, *v);
    }
}
