#pragma once
// The catalogue records of the purchase service: one product, and the
// remote catalogue that a build may fetch (versioned by its timestamp).

#include <cstdint>
#include <string>
#include <vector>

#include "framework/core/serialization/xml_record.h"
#include "platform/store.h"

namespace platform {
// Stored by member name, as the store names its product kinds.
constexpr auto XmlEnum(ProductType) {
  return Zelvo::Xml::Enum<ProductType>("ProductType",
                                       {{ProductType::Consumable, "Consumable"},
                                        {ProductType::NonConsumable, "NonConsumable"},
                                        {ProductType::Subscription, "Subscription"}});
}
}  // namespace platform

namespace Zelvo::Purchase {

struct CatalogProduct {
  std::string Id;
  platform::ProductType Type = platform::ProductType::Consumable;
  std::string Title;
  float Price = 0;

  CatalogProduct() = default;
  CatalogProduct(std::string id, platform::ProductType type, float price)
      : Id(std::move(id)), Type(type), Price(price) {}

  bool operator==(const CatalogProduct&) const = default;
  static constexpr auto XmlMembers() {
    return Xml::Record<CatalogProduct>("CatalogProduct")
        .Field("Id", &CatalogProduct::Id)
        .Field("Type", &CatalogProduct::Type)
        .Field("Title", &CatalogProduct::Title)
        .Field("Price", &CatalogProduct::Price);
  }
};

struct Catalog {
  std::vector<CatalogProduct> Products;
  std::int32_t Timestamp = 0;

  static constexpr auto XmlMembers() {
    return Xml::Record<Catalog>("Catalog")
        .Field("Products", &Catalog::Products)
        .Field("Timestamp", &Catalog::Timestamp);
  }
};

}  // namespace Zelvo::Purchase
