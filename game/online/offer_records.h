#pragma once
// The offer records the shop and the shelter show, filled by the backend
// client from the backend's virtual goods. The screens' components own these
// names; the records come first, with the client that fills them.

#include <optional>
#include <string>
#include <vector>

// One shop offer.
struct ShopItem {
  struct ShopItemData {
    std::string itemID;                     // the good's short code ("" when it has none)
    std::optional<std::string> packName;    // not filled
    float costQuantity = 0;
    int costType = 0;                       // EnumKorvane::CurrencyType
    float gainQuantity = 0;
    int gainType = 0;
    int order = 0;
    int iconSize = 0;
    bool isFancy = false;
    std::optional<std::vector<std::string>> tags;  // not filled
    std::optional<std::string> appStoreID;  // the store's product id, when it has one

    bool operator==(const ShopItemData&) const = default;
  };
};

// One shelter offer.
struct DogShelterItem {
  struct DogShelterItemData {
    std::string itemID;
    float costQuantity = 0;
    int costType = 0;
    float gainQuantity = 0;
    int gainType = 0;
    int order = 0;
    int dogID = 0;
    bool isFancy = false;
    std::optional<std::vector<std::string>> tags;
    std::optional<std::string> appStoreID;

    bool operator==(const DogShelterItemData&) const = default;
  };
};
