// ActionResolvePrompt: the decision of a resolve that is not about
// content (a type, move or delete change). The server sends the texts of
// the question and of each answer as messages; the handler fills them
// in and ClientUser::ResolveAction asks, by default through Resolve.
#pragma once

#include "Error.h"

class ClientUser;
class StrPtr;

class ActionResolvePrompt
{
public:
    // The messages, in the order of their request variables.
    enum Which
    {
        kActionMerge,
        kActionYours,
        kActionTheirs,
        kPromptMerge,
        kPromptYours,
        kPromptTheirs,
        kOptMerge,
        kOptYours,
        kOptTheirs,
        kOptHelp,
        kOptSkip,
        kOptAuto,
        kActionType,
        kPromptType,
        kUserHelp,
        kUserPrompt,
        kUserError,
        kMessageCount
    };

    // The request variable of each message.
    static const char* const kNames[kMessageCount];

    explicit ActionResolvePrompt(ClientUser* ui) : ui(ui) {}

    Error& Message(Which which) { return messages[which]; }
    // From "rAutoResult": "rOptTheirs" 4, "rOptMerge" 2, "rOptYours" 5,
    // anything else (or nothing) 1.
    void SetSuggestion(const StrPtr* autoResult);
    int Suggestion() const { return suggestion; }

    // Shows the question and asks until an answer fits; in preview only
    // shows it and answers 1 (skip). An error of the prompt answers 0.
    int Resolve(int preview, Error* e);

private:
    // A message as text, its placeholder filled with value when given.
    void Text(Which which, const StrPtr* value, StrBuf& out) const;
    void Show(Which which, Which valueFrom);

    ClientUser* ui;
    Error messages[kMessageCount];
    int suggestion = 1;
};
