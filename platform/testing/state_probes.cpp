// The platform's process-wide state a test must put back: the backend
// client's transport and session, the games-services sign-in, and how
// real-time sessions connect.

#include <string>

#include "engine/testing/state_check.h"
#include "platform/backend_client.h"
#include "platform/games_services.h"
#include "platform/rt_session.h"

namespace {

[[maybe_unused]] const bool installed = engine::testing::AddStateProbes({
    {"the backend client's transport",
     [] { return std::string(platform::BackendClient::Instance().Available() ? "set" : "none"); }},
    {"the backend client's session",
     [] {
       const platform::BackendClient& client = platform::BackendClient::Instance();
       return client.Authenticated() ? "signed in as \"" + client.UserId() + "\"" : std::string("signed out");
     }},
    {"the games-services sign-in",
     [] {
       const platform::GamesServices& services = platform::GamesServices::Get();
       return services.IsAuthenticated() ? "signed in as \"" + services.UserDisplayName() + "\"" : std::string("signed out");
     },
     engine::testing::kStrictProgram},
    {"the real-time connection factory",
     [] { return std::string(platform::RTSession::HasConnectionFactory() ? "set" : "none"); }},
});

}  // namespace
