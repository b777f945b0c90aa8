#pragma once
// Answering a script message of the page with a value.
//
// WebKit reads every answer's value, and hands the page's messages over, in
// one script context of its own that it drops after some seconds without use
// and makes anew when next needed, each time with a JavaScriptCore VM of its
// own. A value made in any other context, such as the one a message came in
// when its answer comes late, is read across two VMs: their strings then end
// up freed while the other VM still holds them, and a later teardown of
// either VM crashes. So no context is kept from a message; the value of an
// answer is made in the context that WebKit uses at the moment it answers.

#include <webkit2/webkit2.h>

#include <string>

namespace tavelmoor::gtk {

// Answers `reply` with the value of `json` (the page's promise resolves with
// it), or, when that is not valid JSON or the view has no page to run a
// script in, with an error. Takes over one reference to `reply`. Main thread
// only; the answer goes out after a turn through the web process.
void return_json(WebKitWebView* view, WebKitScriptMessageReply* reply, std::string json);

}  // namespace tavelmoor::gtk
