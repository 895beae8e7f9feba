-- The database quorvane: users and their applications, the applications' definitions and column
-- captions, the optical-disk catalogue and the jukeboxes, the installation's settings, the
-- printers, the notes, and the seven document tables. Written in the client's dialect and run
-- statement by statement through the SQL client by qvmkdb.

-- Users and the applications each may run (application is matched as a pattern).
create table users_def (
    user_seq serial,
    user_fname char(15),
    user_lname char(25),
    status char(1)
);
create index users_def_name on users_def (user_lname, user_fname);

create table user_app (
    user_seq integer,
    application char(12)
);
create index user_app_user on user_app (user_seq);

-- One row per application and sequence number.
create table app_def (
    application char(12),
    seq_number smallint,
    overlay_file char(12),
    row_offset smallint,
    col_offset smallint,
    compress char(1),
    description char(50)
);
create unique index app_def_key on app_def (application, seq_number);

-- Column captions of an application, in the order of fld_number.
create table field_def (
    application char(12),
    seq_number smallint,
    fld_number smallint,
    field_heading char(20)
);
create index field_def_key on field_def (application, seq_number, fld_number);

-- Optical disks and the jukebox that holds each ("N/A": none), and the jukeboxes' drives.
create table od_catalog (
    od_label char(11),
    jukebox_id char(11)
);
create index od_catalog_label on od_catalog (od_label);

create table jukebox (
    id char(11),
    drive char(1)
);
create index jukebox_key on jukebox (id);

-- The installation: multiuser = 1 copies page files into the local cache.
create table sys_def (
    multiuser smallint,
    site_name char(30)
);

-- Printers: the set-up string sent ahead of the output and the command that prints a file.
create table print_def (
    print_name char(20),
    set_up_string char(70),
    p_command char(60)
);
create index print_def_name on print_def (print_name);

-- Notes: one head per annotated document, one tail per note. The unique index keeps a second
-- head from being made for a document that has one, also by two workstations at once.
create table note_head (
    note_seq serial,
    od_label char(11),
    od_file char(8),
    od_doc_offset smallint
);
create unique index note_head_doc on note_head (od_label, od_file, od_doc_offset);

create table note_tail (
    note_seq integer,
    user_id integer,
    note_date date,
    note char(50)
);
create index note_tail_seq on note_tail (note_seq, note_date);

-- The document tables. Every one has the same frame around the type's own columns: doc_key,
-- app_seq, the own columns, od_label, od_dir, od_file, od_doc_offset, total_pages, doc_flag,
-- od_date. The query copies whole rows and reads them back by position, so the order binds.
create table invoice (
    doc_key char(12),
    app_seq smallint,
    number char(10),
    cust_name char(25),
    cust_numb char(10),
    inv_date date,
    contact char(20),
    od_label char(11),
    od_dir char(8),
    od_file char(8),
    od_doc_offset smallint,
    total_pages smallint,
    doc_flag char(2),
    od_date date
);
create index invoice_page on invoice (number, app_seq);
create index invoice_cust on invoice (cust_name);

create table checks (
    doc_key char(12),
    app_seq smallint,
    chk_number char(10),
    chk_date date,
    pay2name char(25),
    amount decimal(16),
    od_label char(11),
    od_dir char(8),
    od_file char(8),
    od_doc_offset smallint,
    total_pages smallint,
    doc_flag char(2),
    od_date date
);
create index checks_page on checks (chk_number, app_seq);
create index checks_payee on checks (pay2name);

create table general_rpt (
    doc_key char(12),
    app_seq smallint,
    report_name char(40),
    acct_numb char(10),
    rpt_date date,
    od_label char(11),
    od_dir char(8),
    od_file char(8),
    od_doc_offset smallint,
    total_pages integer,
    doc_flag char(2),
    od_date date
);
create index general_rpt_page on general_rpt (report_name, acct_numb, rpt_date);

create table po (
    doc_key char(12),
    app_seq smallint,
    po_number char(10),
    vend_name char(25),
    vend_numb char(10),
    po_date date,
    od_label char(11),
    od_dir char(8),
    od_file char(8),
    od_doc_offset smallint,
    total_pages smallint,
    doc_flag char(2),
    od_date date
);
create index po_page on po (po_number, app_seq);
create index po_vendor on po (vend_name);

create table reports (
    doc_key char(12),
    app_seq smallint,
    page_no integer,
    report_name char(30),
    acct_numb char(10),
    rpt_date date,
    od_label char(11),
    od_dir char(8),
    od_file char(8),
    od_doc_offset smallint,
    total_pages smallint,
    doc_flag char(2),
    od_date date
);
create index reports_page on reports (report_name, page_no, rpt_date, app_seq);
create index reports_date on reports (app_seq, rpt_date);

create table statement (
    doc_key char(12),
    app_seq smallint,
    cust_name char(25),
    cust_numb char(10),
    stmt_date date,
    od_label char(11),
    od_dir char(8),
    od_file char(8),
    od_doc_offset smallint,
    total_pages smallint,
    doc_flag char(2),
    od_date date
);
create index statement_page on statement (cust_name, stmt_date, app_seq);

create table ub82 (
    doc_key char(12),
    app_seq smallint,
    pnumber integer,
    pname char(25),
    from_date date,
    thru_date date,
    apprv_date date,
    od_label char(11),
    od_dir char(8),
    od_file char(8),
    od_doc_offset smallint,
    total_pages smallint,
    doc_flag char(2),
    od_date date
);
create index ub82_page on ub82 (pnumber, apprv_date, app_seq);
