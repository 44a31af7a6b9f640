// The channel's commands that open the launcher's dialogs and script what
// they meet (the folder picker, the drive space), and the answers the
// dialogs gave. Thread 0.
#ifndef TESTS_CHANNEL_CHANNEL_DIALOGS_H_
#define TESTS_CHANNEL_CHANNEL_DIALOGS_H_

#include <json/json.h>

#include <string>

class ChannelServices;

// The reply to `cmd`; false in *known when it is not one of these commands.
Json::Value HandleDialogCommand(const std::string& cmd, const Json::Value& request,
                                ChannelServices* services, bool* known);

#endif  // TESTS_CHANNEL_CHANNEL_DIALOGS_H_
