/*
 * Asks the user how to settle a resolve and turns the reply into a number: 2 merge, 4 theirs, 5
 * yours, 1 skip, 0 when the prompt itself fails. The caller fills the messages and the suggestion
 * first, since Resolve reads both. Resolve then formats the option texts once and repeats showing,
 * prompting and comparing until a reply fits. Replies are compared with those formatted texts, so
 * the accepted words are whatever the messages carry.
 */
#include "ActionResolvePrompt.h"

#include "ClientUser.h"

// Indexed by Which, so both lists must keep the same order.
const char* const ActionResolvePrompt::kNames[kMessageCount] = {
    "rActionMerge",  "rActionYours", "rActionTheirs", "rPromptMerge", "rPromptYours",
    "rPromptTheirs", "rOptMerge",    "rOptYours",     "rOptTheirs",   "rOptHelp",
    "rOptSkip",      "rOptAuto",     "rActionType",   "rPromptType",  "rUserHelp",
    "rUserPrompt",   "rUserError"};

void ActionResolvePrompt::SetSuggestion(const StrPtr* autoResult)
{
    suggestion = 1;
    if (!autoResult) return;
    if (*autoResult == "rOptTheirs")
        suggestion = 4;
    else if (*autoResult == "rOptMerge")
        suggestion = 2;
    else if (*autoResult == "rOptYours")
        suggestion = 5;
}

void ActionResolvePrompt::Text(Which which, const StrPtr* value, StrBuf& out) const
{
    out.Clear();
    // Filling a copy leaves the stored message with its placeholder open for the next round of the
    // loop.
    Error m = messages[which];
    if (value) m << value;
    m.Format(out, EF_PLAIN);
}

void ActionResolvePrompt::Show(Which which, Which valueFrom)
{
    // A choice without its action message is left out of the question, and Resolve refuses it as a
    // reply too.
    if (!messages[which].Test() || !messages[valueFrom].Test()) return;
    StrBuf value;
    Text(valueFrom, nullptr, value);
    Error m = messages[which];
    m << value;
    ui->Message(&m);
}

int ActionResolvePrompt::Resolve(int preview, Error* e)
{
    StrBuf optMerge, optTheirs, optYours, optSkip, optAuto, optHelp, actionType;
    Text(kOptMerge, nullptr, optMerge);
    Text(kOptTheirs, nullptr, optTheirs);
    Text(kOptYours, nullptr, optYours);
    Text(kOptSkip, nullptr, optSkip);
    Text(kOptAuto, nullptr, optAuto);
    Text(kOptHelp, nullptr, optHelp);
    Text(kActionType, nullptr, actionType);
    // Suggestion 1 makes skipping the default.
    const StrBuf& fallback = suggestion == 2   ? optMerge
                             : suggestion == 4 ? optTheirs
                             : suggestion == 5 ? optYours
                                               : optSkip;
    StrBuf defaultText = fallback;
    // The same unusable reply twice running means input that will not
    // change (a script, a closed terminal): the question ends as skipped.
    StrBuf lastUnusable;
    bool haveUnusable = false;

    for (;;)
    {
        if (messages[kPromptType].Test())
        {
            Error m = messages[kPromptType];
            m << actionType;
            ui->Message(&m);
        }
        Show(kPromptTheirs, kActionTheirs);
        Show(kPromptYours, kActionYours);
        Show(kPromptMerge, kActionMerge);
        if (preview) return 1;

        StrBuf question, reply;
        Text(kUserPrompt, &defaultText, question);
        ui->Prompt(question, reply, 0, e);
        if (e->Test()) return 0;
        // The default passes the same tests as a typed reply: if its action message is unset, two
        // empty replies running end as skipped.
        if (!reply.Length()) reply = defaultText;

        if (reply == optSkip) return 1;
        // Without a suggestion to apply, the auto reply goes on to the tests below and normally
        // ends as unusable.
        if (reply == optAuto && suggestion != 1) return suggestion;
        if (reply == optTheirs && messages[kActionTheirs].Test()) return 4;
        if (reply == optYours && messages[kActionYours].Test()) return 5;
        if (reply == optMerge && messages[kActionMerge].Test()) return 2;
        Error m;
        if (reply == optHelp || reply == "h")
        {
            // Asking for help breaks a run of unusable replies.
            haveUnusable = false;
            m = messages[kUserHelp];
            m << actionType;
        }
        else
        {
            // "x" then "x" ends here with 1, while "x", "y", "x" keeps asking.
            if (haveUnusable && reply == lastUnusable) return 1;
            lastUnusable = reply;
            haveUnusable = true;
            m = messages[kUserError];
            m << reply;
        }
        ui->Message(&m);
    }
}
