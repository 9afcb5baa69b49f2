#pragma once
// Settings of the build that the vendor services need: store package id, ad
// network ids, the remote-catalogue switch and where the receipt signing key
// lives. Values come from compiled defaults (none of them secret), then
// "<data path>/build_settings.json", then environment variables.
//
//   JSON key                    environment variable
//   store_package_id            GLORP_STORE_PACKAGE_ID
//   ad_app_id                   GLORP_AD_APP_ID
//   ad_interstitial_unit_id     GLORP_AD_INTERSTITIAL_UNIT_ID
//   ad_rewarded_unit_id         GLORP_AD_REWARDED_UNIT_ID
//   remote_catalog_enabled      GLORP_REMOTE_CATALOG_ENABLED   (true/false/1/0)
//   remote_catalog_max_bytes    GLORP_REMOTE_CATALOG_MAX_BYTES
//   receipt_signing_key_file    GLORP_RECEIPT_SIGNING_KEY_FILE
//   remote_log_url              GLORP_REMOTE_LOG_URL           (debug builds' remote log; no default)
//   (environment only)          GLORP_RECEIPT_SIGNING_KEY      (Base64 Ed25519 seed)
//
// The signing key itself is never read from the JSON file: it comes from the
// environment, from the named key file, or from a key generated on first use
// under "<data path>/keys/" (see receipt_signer.h).

#include <cstddef>
#include <filesystem>
#include <string>

namespace platform {

struct BuildSettings {
  std::string storePackageId = "com.korvane.glorp";
  std::string adAppId = "glorp-test-app";
  std::string adInterstitialUnitId = "glorp-test-interstitial";
  std::string adRewardedUnitId = "glorp-test-rewarded";
  bool remoteCatalogEnabled = false;
  std::size_t remoteCatalogMaxBytes = 64 * 1024;
  // Empty: the key given by GLORP_RECEIPT_SIGNING_KEY, else the generated one.
  std::filesystem::path receiptSigningKeyFile;
  // The Base64 seed from the environment; held only in memory.
  std::string receiptSigningKeyBase64;
  // The remote log's collector (debug builds only); empty: no remote log.
  std::string remoteLogUrl;

  // Reads the file and the environment now. Bad values are logged and the
  // defaults kept.
  static BuildSettings Load();
  // The settings of this run, loaded on first use.
  static const BuildSettings& Current();
  // Replaces the settings of this run (tests, or after changing the file).
  static void SetCurrent(BuildSettings settings);
  static void Reload() { SetCurrent(Load()); }

  static std::filesystem::path FilePath();
};

}  // namespace platform
