#pragma once

namespace kl::site {

class SiteBuild;

// The page writers, in the order the driver calls them; each reads the
// build's switches, folders and lookups and writes its pages into the site.
void GenerateIndexPage(SiteBuild& b);
void GeneratePersonPages(SiteBuild& b);
void GenerateFamilyPages(SiteBuild& b);
void GenerateEventPages(SiteBuild& b);
// The pages of the reference records the event pages met.
void GenerateCatalogPages(SiteBuild& b);
void GenerateDocsPage(SiteBuild& b);
void GenerateContactPage(SiteBuild& b);
void GenerateStatPage(SiteBuild& b);
void GenerateSitemapPage(SiteBuild& b);
void GenerateTreePages(SiteBuild& b);
void GenerateFullTreePage(SiteBuild& b);

} // namespace kl::site
