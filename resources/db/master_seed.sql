-- Rows of the master database shipped with the program, schema version 180112.
-- Pictures come from the PNG files beside this script (readfile of the build tool).

INSERT INTO CONFIG (PARAM_NAME, PARAM_VALUE) VALUES ('VERSION', '180112');

-- Language 1 must be Russian: the project upgrade writes Russian texts for it.
INSERT INTO LANG (LANG_ID, LANG_NAME, LOCALE_ID, LANG_CODE, FILE_DB) VALUES (1, 'Русский', 1049, 'RU', 'KL_RU.kldb');
INSERT INTO LANG (LANG_ID, LANG_NAME, LOCALE_ID, LANG_CODE, FILE_DB) VALUES (2, 'English', 1033, 'EN', 'KL_EN.kldb');

INSERT INTO CATEGORY (CAT_ID, CAT_NAME, CAT_NAME_EN, SORT_NO) VALUES (1, 'Стандартные', 'Standard', 1);
INSERT INTO CATEGORY (CAT_ID, CAT_NAME, CAT_NAME_EN, SORT_NO) VALUES (2, 'Цветные', 'Colour', 2);
INSERT INTO CATEGORY (CAT_ID, CAT_NAME, CAT_NAME_EN, SORT_NO) VALUES (3, 'Классические', 'Classic', 3);
INSERT INTO CATEGORY (CAT_ID, CAT_NAME, CAT_NAME_EN, SORT_NO) VALUES (4, 'Веерные', 'Fan charts', 4);
INSERT INTO CATEGORY (CAT_ID, CAT_NAME, CAT_NAME_EN, SORT_NO) VALUES (5, 'Отчеты', 'Reports', 5);
INSERT INTO CATEGORY (CAT_ID, CAT_NAME, CAT_NAME_EN, SORT_NO) VALUES (6, 'Мои шаблоны', 'My templates', 6);

-- A graphic card frame: a rounded double border in a 200 x 120 drawing.
INSERT INTO FRAME (FRAME_ID, FRAME_NAME, FRAME_NAME_EN, FRAME_IMAGE, SVG_CODE, STYLE_CODE, SOUR_W, SOUR_H,
  OFFSET_INRECT_X, OFFSET_INRECT_Y, INRECT_W, INRECT_H, OFFSET_PHOTO_X, OFFSET_PHOTO_Y, OFFSET_PHOTO_W, OFFSET_PHOTO_H,
  OFFSET_LINE_X, OFFSET_LINE_Y)
VALUES (1, 'Двойная рамка', 'Double frame', readfile('frame_1.png'),
  '<g id="frame_graph"><rect class="frm_out" x="1" y="1" width="198" height="118" rx="10" ry="10"/><rect class="frm_in" x="7" y="7" width="186" height="106" rx="6" ry="6"/></g>',
  '.frm_out{fill:none;stroke:#7a5a2a;stroke-width:2}.frm_in{fill:none;stroke:#b08a50;stroke-width:1}',
  200, 120, 7, 7, 186, 106, 10, 10, 0, 0, 1, 1);

-- The card fields of card charts: surname; given and middle name; dates of life; place of birth.
INSERT INTO CARD_FIELDS (TAG_ID, PREF, SUFX, SHOW_SEX, SHOW_LIFE, NEW_STR, FONT_STYLE, FONT_COLOR, FONT_CROSS, FONT_UNDERLINE, SORT_NO) VALUES (2, '', '', 0, 0, 0, 2, 0, 0, 0, 1);
INSERT INTO CARD_FIELDS (TAG_ID, PREF, SUFX, SHOW_SEX, SHOW_LIFE, NEW_STR, FONT_STYLE, FONT_COLOR, FONT_CROSS, FONT_UNDERLINE, SORT_NO) VALUES (4, '', ' ', 0, 0, 1, 0, 0, 0, 0, 2);
INSERT INTO CARD_FIELDS (TAG_ID, PREF, SUFX, SHOW_SEX, SHOW_LIFE, NEW_STR, FONT_STYLE, FONT_COLOR, FONT_CROSS, FONT_UNDERLINE, SORT_NO) VALUES (5, '', '', 0, 0, 0, 0, 0, 0, 0, 3);
INSERT INTO CARD_FIELDS (TAG_ID, PREF, SUFX, SHOW_SEX, SHOW_LIFE, NEW_STR, FONT_STYLE, FONT_COLOR, FONT_CROSS, FONT_UNDERLINE, SORT_NO) VALUES (-1, '', '', 0, 0, 0, 0, 0, 0, 0, 4);
INSERT INTO CARD_FIELDS (TAG_ID, PREF, SUFX, SHOW_SEX, SHOW_LIFE, NEW_STR, FONT_STYLE, FONT_COLOR, FONT_CROSS, FONT_UNDERLINE, SORT_NO) VALUES (11, '', '', 0, 0, 0, 1, 0, 0, 0, 5);
INSERT INTO CARD_FIELDS (TAG_ID, PREF, SUFX, SHOW_SEX, SHOW_LIFE, NEW_STR, FONT_STYLE, FONT_COLOR, FONT_CROSS, FONT_UNDERLINE, SORT_NO) VALUES (16, '', '', 0, 0, 1, 0, 0, 0, 0, 6);

-- Built-in card-chart templates. 76 is the fallback of every chart kind,
-- "Стандарт (Портрет)" the chart window's first default.
INSERT INTO TEMPL (TEMPL_ID, TEMPL_NAME, TEMPL_NAME_EN, CAT_ID, IS_MAIN, SORT_NO, TEMPL_IMAGE, TITLE, SHOW_TITLE,
  TITLE_FONT_NAME, TITLE_FONT_STYLE, TITLE_FONT_COLOR, TITLE_FONT_SIZE, FOOTER, SHOW_FOTO, LAYOUT_FOTO, FOTO_CLIP,
  CARD_FRAME_TYPE, CARD_FRM1_FORM, CARD_FRM1_RADIUS, CARD_FRM1_STYLE, CARD_FRM1_THICK, CARD_FRM1_COLOR, CARD_FRM2_STYLE,
  SHADOW_SHOW, SHADOW_OFFSET, CARD_BGR_TYPE, CARD_BGR_TYPE2_COLOR, CARD_BGR_TYPE3_COLM, CARD_BGR_TYPE3_COLF,
  CARD_WIDTH, CARD_HEIGHT, CARD_OFFSET, CARD_OPACITY, MARK_DEATH, MARK_FAV,
  CARD_FONT_NAME, CARD_FONT_STYLE, CARD_FONT_COLOR, CARD_FONT_SIZE,
  BGR_TYPE, BGR_TYPE1_COLOR, BGR_TYPE2_COLOR1, BGR_TYPE2_COLOR2, BGR_STYLE, BGR_IMAGE_STYLE, BGR_IMAGE_FILE,
  LINE1_STYLE, LINE1_TYPE, LINE1_THICK, LINE1_COLOR, LINE1_TYPE_A, LINE1_THICK_A, LINE1_COLOR_A,
  LINE2_TYPE, LINE2_THICK, LINE2_COLOR, LINE3_TYPE, LINE3_THICK, LINE3_COLOR, LINE4_TYPE, LINE4_THICK, LINE4_COLOR,
  ROOT_COLOR, SHOW_ROOT, LEVEL_OFFSET, RAZ_MARK, RAZ_SIZE, RAZ_COLOR, CHILD_MARK, CHILD_SIZE)
VALUES
 (76, 'Стандарт (Портрет)', 'Standard (Portrait)', 1, 1, 1, readfile('templ_76.png'), '', 0,
  'Arial', 1, 0, 36, '', 0, 0, 0,
  0, 1, 6, 0, 1, 8421504, NULL,
  1, 3, 2, 16777215, 16773344, 14800895,
  140, 80, 20, 100, 1, 0,
  'Arial', 0, 0, 9,
  0, 16777215, 16777215, 15790320, 0, NULL, NULL,
  1, 0, 2, 8421504, 1, 2, 8421504,
  0, 2, 8421504, 2, 2, 255, 1, 2, 8421504,
  65535, 1, 40, 1, 5, 255, 1, 6),
 (77, 'Стандарт (Альбом)', 'Standard (Landscape)', 1, 1, 2, readfile('templ_77.png'), '', 0,
  'Arial', 1, 0, 36, '', 0, 1, 1,
  0, 0, 0, 0, 1, 10485760, NULL,
  1, 3, 1, 16775408, 0, 0,
  140, 110, 20, 100, 1, 0,
  'Arial', 0, 0, 9,
  1, 16777215, 0, 0, 0, NULL, NULL,
  2, 0, 2, 10485760, 1, 2, 10485760,
  0, 2, 10485760, 2, 2, 255, 1, 2, 10485760,
  65535, 1, 40, 1, 5, 255, 1, 6),
 (78, 'Классический', 'Classic', 3, 1, 1, readfile('templ_78.png'), '', 0,
  'Times New Roman', 1, 2631720, 36, '', 0, 0, 2,
  1, 0, 0, 0, 1, 0, 1,
  1, 3, 1, 14481663, 0, 0,
  140, 90, 20, 100, 1, 1,
  'Times New Roman', 0, 2631720, 9,
  2, 16777215, 15133420, 14083790, 0, NULL, NULL,
  1, 0, 2, 2631720, 1, 2, 2631720,
  0, 2, 2631720, 2, 2, 255, 1, 2, 2631720,
  65535, 0, 40, 1, 5, 255, 1, 6);

-- Built-in fan-chart templates: 1 is the chart window's first fan template,
-- 76 the template manager's fallback.
INSERT INTO TEMPL_C (TEMPL_ID, TEMPL_NAME, TEMPL_NAME_EN, CAT_ID, IS_MAIN, TEMPL_IMAGE, TITLE, SHOW_TITLE,
  TITLE_FONT_NAME, TITLE_FONT_STYLE, TITLE_FONT_COLOR, TITLE_FONT_SIZE, FOOTER,
  CIRCLE_TYPE, CIRCLE_COLOR, WIDTH_1, WIDTH_2, DELTA, DELTA_R, COLOR_1, COLOR_2, COLOR_3, COLOR_4,
  FRAME_STYLE, FRAME_THICK, FRAME_COLOR, CARD_FONT_NAME, CARD_FONT_STYLE, CARD_FONT_COLOR, CARD_FONT_SIZE,
  BGR_TYPE, BGR_TYPE1_COLOR, BGR_TYPE2_COLOR1, BGR_TYPE2_COLOR2, BGR_STYLE, BGR_IMAGE_STYLE, BGR_IMAGE_FILE,
  LINE_TYPE, LINE_THICK, LINE_COLOR, FOTO_CLIP)
VALUES
 (1, 'Веер (цветной)', 'Fan (colour)', 4, 1, readfile('templ_c.png'), '', 0,
  'Arial', 1, 0, 36, '',
  0, 3, 50, 100, 50, 5, 16636834, 8191606, 65535, 7563262,
  0, 1, 0, 'Arial', 0, 0, 9,
  0, 16777215, 0, 0, 0, NULL, NULL,
  0, 2, 0, 1),
 (76, 'Веер (монохромный)', 'Fan (monochrome)', 4, 1, readfile('templ_c.png'), '', 0,
  'Arial', 1, 0, 36, '',
  1, 1, 50, 100, 50, 5, 15790320, 16777215, 16777215, 16777215,
  0, 1, 8421504, 'Arial', 0, 0, 9,
  0, 16777215, 0, 0, 0, NULL, NULL,
  0, 2, 0, 1);

-- The report template, its element styles and the section lists of its reports.
INSERT INTO TEMPLR (TEMPLR_ID, CAT_ID, TEMPLR_NAME, TEMPLR_NAME_EN, IMAGE, IS_MAIN)
VALUES (1, 5, 'Стандартный', 'Standard', readfile('templr_1.png'), 1);

INSERT INTO TEMPLR_STYLE (ELEM_ID, TEMPLR_ID, ELEM_NAME, ELEM_NAME_EN, TAG_NAME, ELEM_CSS) VALUES
 (1, 1, 'Текст отчета', 'Report text', 'body', 'font-family:Verdana, Arial; font-size:10pt;'),
 (2, 1, 'Заголовок отчета', 'Report title', 'h1', 'font-family:Verdana,arial; font-size:12pt'),
 (3, 1, 'Заголовок раздела', 'Section title', 'h3', 'font-family:Verdana,arial; font-size:12pt'),
 (4, 1, 'Абзац', 'Paragraph', 'p', 'margin:4'),
 (5, 1, 'Таблица', 'Table', 'table', 'font-family:Verdana,arial; font-size:10pt;'),
 (6, 1, 'Заголовок столбца', 'Column heading', 'th', 'border:solid windowtext 1pt;background-color:#e6e6e6'),
 (7, 1, 'Ячейка таблицы', 'Table cell', 'td', 'padding:1 4 1 4;spacing:0 0 0 0'),
 (8, 1, 'Стиль таблицы', 'Table style', '.st1', 'border-collapse:collapse;border:none;mso-border-alt:solid windowtext .5pt'),
 (9, 1, 'Стиль ячейки', 'Cell style', '.st2', 'border:solid windowtext 1pt; vertical-align:top');

INSERT INTO TEMPLR_ITEMS (TEMPLR_ID, REPORT_CODE, SECTIONS) VALUES
 (1, 'PLACE', 'HEAD_1;NAME_1;EVEN_1;DOCS_1;NOTE_1'),
 (1, 'REWARD', 'HEAD_1;EVEN_1;NOTE_1'),
 (1, 'CEMETERY', 'HEAD_1;EVEN_1;NOTE_1'),
 (1, 'CHURCH', 'HEAD_1;EVEN_1;NOTE_1');
