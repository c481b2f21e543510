/* Kinloom person pages: kept for the package layout; the pages need nothing here. */
