// WxMessageBus: the message bus delivered through wxWidgets' thread-safe
// event queue, and WindowTarget, which makes a window a reply target.
//
// A window handles a bus message as a QxMessageEvent whose id is the
// message number, in an event table (EVT_QX_MESSAGE(WM_SYNC_DONE,
// CDepotTreeCtrl::OnSyncDone)) or with Bind(wxEVT_QX_MESSAGE, handler,
// WM_SYNC_DONE). Once the window is being destroyed its id is
// unregistered, so nothing reaches it and later payloads are deleted.
#pragma once

#include "MessageBus.h"

#include <wx/event.h>
#include <wx/window.h>

#include <memory>

namespace guiplatform
{
class WxMessageBus : public MessageBus
{
public:
    // On the user-interface thread, after wxWidgets is initialised.
    WxMessageBus();
    ~WxMessageBus() override;

protected:
    void Wake() override;

private:
    std::unique_ptr<wxEvtHandler> waker;
};

class QxMessageEvent : public wxEvent
{
public:
    QxMessageEvent(BusMessage* m = nullptr);
    wxEvent* Clone() const override { return new QxMessageEvent(*this); }

    uint32_t GetMessage() const { return message ? message->message : 0; }
    uintptr_t GetWParam() const { return message ? message->wParam : 0; }
    intptr_t GetLParam() const { return message ? message->lParam : 0; }
    template <class T> std::unique_ptr<T> TakePayload()
    {
        return message ? message->TakePayload<T>() : nullptr;
    }
    // The payload as a T, left in the message; null when it is none.
    template <class T> T* PeekPayload() const
    {
        return message ? dynamic_cast<T*>(message->payload.get()) : nullptr;
    }
    void SetResult(intptr_t r) { *result = r; }
    intptr_t GetResult() const { return *result; }

private:
    BusMessage* message;
    std::shared_ptr<intptr_t> result; // shared with clones
};

class WindowTarget
{
public:
    // The window's reply-target id on the bus, made on first use.
    // User-interface thread.
    static TargetId Attach(wxWindow* window, MessageBus& bus);
    static TargetId Attach(wxWindow* window) { return Attach(window, *MessageBus::Current()); }
};
} // namespace guiplatform

wxDECLARE_EVENT(wxEVT_QX_MESSAGE, guiplatform::QxMessageEvent);
typedef void (wxEvtHandler::*QxMessageEventFunction)(guiplatform::QxMessageEvent&);
#define QxMessageEventHandler(func) wxEVENT_HANDLER_CAST(QxMessageEventFunction, func)
#define EVT_QX_MESSAGE(message, func)                                                              \
    wx__DECLARE_EVT1(wxEVT_QX_MESSAGE, message, QxMessageEventHandler(func))
