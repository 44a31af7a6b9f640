// The channel's commands for the main window's web view and what it hands
// on: events raised in the browser runtime (the stand-in's test entry, in
// this process), the addresses, balloons and flashes given to the shell,
// the balloon sounds played, and the language chosen
// as the settings dialog chooses it. Thread 0.
#ifndef TESTS_CHANNEL_CHANNEL_BROWSER_H_
#define TESTS_CHANNEL_CHANNEL_BROWSER_H_

#include <json/json.h>

#include <string>

class ChannelServices;

// The reply to `cmd`; false in *known when it is not one of these commands.
Json::Value HandleBrowserCommand(const std::string& cmd, const Json::Value& request,
                                 ChannelServices* services, bool* known);

#endif  // TESTS_CHANNEL_CHANNEL_BROWSER_H_
