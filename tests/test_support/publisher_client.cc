#include "test_support/publisher_client.h"

#include <windows.h>

#include <curl/curl.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "base/util/text_convert.h"
#include "test_support/pump_until.h"

namespace testing_support {

namespace {

// Curl write callback: appends each chunk to the std::string given as write data; returning the
// full byte count tells curl the chunk was taken, and any other count would abort the transfer.
size_t Collect(char* data, size_t size, size_t count, void* user) {
  static_cast<std::string*>(user)->append(data, size * count);
  return size * count;
}

// Reads the whole file in binary, 4096 bytes at a time; false only when it cannot be opened, while
// a read error just ends the text early.
bool ReadAll(const std::string& path, std::string* text) {
  FILE* file = fopen(path.c_str(), "rb");
  if (file == nullptr) return false;
  char buffer[4096];
  size_t n;
  text->clear();
  while ((n = fread(buffer, 1, sizeof(buffer), file)) > 0) text->append(buffer, n);
  fclose(file);
  return true;
}

bool Parse(const std::string& text, Json::Value* value) {
  Json::CharReaderBuilder builder;
  std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  std::string errors;
  return reader->parse(text.data(), text.data() + text.size(), value, &errors);
}

// No indentation, so a control body is sent as one compact line.
std::string Write(const Json::Value& value) {
  Json::StreamWriterBuilder builder;
  builder["indentation"] = "";
  return Json::writeString(builder, value);
}

}  // namespace

bool PublisherClient::Connect(std::string* error) {
  const char* dir = getenv("QUORVEL_PUBLISHER_DIR");
  if (dir == nullptr || *dir == '\0') {
    *error = "QUORVEL_PUBLISHER_DIR is not set (run through ctest)";
    return false;
  }
  std::string text;
  // A missing file, bad JSON, a non-object or no integer "control" all give the same "no
  // publisher" reason.
  if (!ReadAll(std::string(dir) + "/ports.json", &text) || !Parse(text, &ports_) ||
      !ports_.isObject() || !ports_["control"].isInt()) {
    *error = std::string("no publisher in ") + dir;
    return false;
  }
  control_port_ = ports_["control"].asInt();
  // The publisher runs natively; Wine shows the Unix root as drive Z:.
  root_ = ports_["root"].isString() ? "Z:" + ports_["root"].asString() : std::string();
  // Example: a "root" of "/tmp/pub" becomes "Z:/tmp/pub", then "Z:\tmp\pub"; with no string
  // "root", root_ stays empty.
  for (char& c : root_) {
    if (c == '/') c = '\\';
  }
  return true;
}

std::string PublisherClient::Url(const std::string& server) const {
  const Json::Value& urls = ports_["urls"];
  // Empty when ports.json has no "urls" object or no string for `server`.
  return urls.isObject() && urls[server].isString() ? urls[server].asString() : std::string();
}

bool PublisherClient::PutFile(const std::string& relative, const std::string& bytes) const {
  // Wide calls: a name the code page cannot spell is still written as named.
  std::wstring path = base::Utf8ToWide(root_);
  const std::wstring name = base::Utf8ToWide(relative);
  // Each "/"-separated folder part is appended and created in turn, ignoring the failure for a
  // folder that exists: "a/b/c.bin" creates root\a and root\a\b, then writes root\a\b\c.bin.
  size_t start = 0;
  for (;;) {
    size_t slash = name.find(L'/', start);
    if (slash == std::wstring::npos) break;
    path += L"\\" + name.substr(start, slash - start);
    CreateDirectoryW(path.c_str(), nullptr);
    start = slash + 1;
  }
  path += L"\\" + name.substr(start);
  FILE* file = _wfopen(path.c_str(), L"wb");
  if (file == nullptr) return false;
  bool ok = fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  // fclose is evaluated first, so the file is closed even when fwrite fell short; both must
  // succeed.
  return fclose(file) == 0 && ok;
}

bool PublisherClient::Control(const std::string& method, const std::string& path,
                              const std::string& body, std::string* reply) const {
  CURL* curl = curl_easy_init();
  if (curl == nullptr) return false;
  std::string url = "http://127.0.0.1:" + std::to_string(control_port_) + path;
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(kWaitBoundMs));
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &Collect);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, reply);
  // Only "POST" sends a body; any other method goes out as a plain GET.
  if (method == "POST") {
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, static_cast<long>(body.size()));
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.c_str());
  }
  CURLcode result = curl_easy_perform(curl);
  long status = 0;
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
  curl_easy_cleanup(curl);
  // status stays 0 when no response arrived, so a transport failure and a non-200 reply both give
  // false.
  return result == CURLE_OK && status == 200;
}

bool PublisherClient::Reset() const {
  std::string reply;
  return Control("POST", "/control/reset", "{}", &reply);
}

bool PublisherClient::ClearFaults() const {
  std::string reply;
  return Control("POST", "/control/faults/clear", "{}", &reply);
}

bool PublisherClient::AddFault(const Json::Value& fault) const {
  std::string reply;
  return Control("POST", "/control/faults", Write(fault), &reply);
}

// The top level and "Others" each get a DlcAddr list holding the one "{url:dl0}" entry.
Json::Value ActivityDirectoryConfig() {
  Json::Value config(Json::objectValue);
  Json::Value& directory = config["directory"];
  directory["DlcAddr"].append("{url:dl0}");
  directory["Others"]["DlcAddr"].append("{url:dl0}");
  directory["Others"]["ActivityAddr"] = "{url:gate}/activity/index.html?from=launcher";
  return config;
}

bool PublisherClient::SetConfig(const Json::Value& config) const {
  std::string reply;
  return Control("POST", "/control/config", Write(config), &reply);
}

Json::Value PublisherClient::Log(const std::string& query) const {
  std::string reply;
  Json::Value log;
  // A failed request or unparsable reply gives an empty array, the same as an empty log.
  if (!Control("GET", "/control/log" + (query.empty() ? "" : "?" + query), "", &reply) ||
      !Parse(reply, &log)) {
    return Json::Value(Json::arrayValue);
  }
  return log;
}

int PublisherClient::InFlight() const {
  std::string reply;
  Json::Value value;
  if (!Control("GET", "/control/in_flight", "", &reply) || !Parse(reply, &value) ||
      !value["in_flight"].isInt()) {
    return -1;
  }
  return value["in_flight"].asInt();
}

}  // namespace testing_support
