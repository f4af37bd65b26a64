/*
 * Builds the headers and compact JSON body of an identity-service InitiateAuth request, naming the
 * client and both auth parameters through endpoint texts.
 */
#include "cloud/identity_service.h"

#include <nlohmann/json.hpp>

#include "cloud/endpoints.h"

HttpHeaders IdentityServiceHeaders() {
  return {{"Content-Type", "application/x-amz-json-1.1"},
          {"X-Amz-Target", "AWSCognitoIdentityProviderService.InitiateAuth"}};
}

std::string InitiateAuthBody(const char* flow, const std::string& user, const char* secretKey,
                             const std::string& secret, bool strict) {
  nlohmann::json request = {
      {"AuthFlow", flow},
      {"ClientId", cloud::endpointText(AWS_CLIENT_ID)},
      {"AuthParameters", {{cloud::endpointText(AWS_USERNAME), user}, {cloud::endpointText(secretKey), secret}}}};
  // Indent -1 gives one line; strict throws on bytes that are not UTF-8, replace swaps them for
  // U+FFFD.
  return request.dump(-1, ' ', false,
                      strict ? nlohmann::json::error_handler_t::strict : nlohmann::json::error_handler_t::replace);
}
